// Entries as users type them and as list files bring them, through the real
// main dialog up to the end of a run: every entry is either read whole, and the
// result dialog shows its product's value (or the marker of a product whose
// water cannot come off), or the run stops with the bad-symbol box on that
// entry, its page shown, the entry selected and in its field.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/texts.h"
#include "run/texts.h"
#include "tests/ui/modalanswerer.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

using test::CModalAnswerer;
using ModalStep = CModalAnswerer::Step;

QString U(std::string_view utf8) { return UiText(utf8); }
QByteArray G(std::string_view utf8) { return QByteArray::fromStdString(TextGbk(utf8)); }
QString FromGbk(const QByteArray& gbk) {
  return GbkToQString(std::string_view(gbk.constData(), static_cast<size_t>(gbk.size())));
}

// Types text as key events carrying the text, one character at a time, the way
// an input method delivers Chinese.
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A message box with this caption, text and icon and only the OK button, which it presses.
ModalStep ExpectBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  return [=](CModalAnswerer& answerer, QWidget* window) {
    test::SeenBox seen;
    test::AnswerBox(seen, U(uitext::kBoxOk))(answerer, window);
    if (seen.title != caption) answerer.Fail(QStringLiteral("caption \"%1\", not \"%2\"").arg(seen.title, caption));
    if (seen.text != text) answerer.Fail(QStringLiteral("text \"%1\", not \"%2\"").arg(seen.text, text));
    if (seen.icon != icon)
      answerer.Fail(QStringLiteral("icon %1, not %2 in \"%3\"").arg(seen.icon).arg(icon).arg(text));
    if (seen.buttons != QStringList{U(uitext::kBoxOk)}) {
      answerer.Fail(QStringLiteral("buttons %1 in \"%2\"").arg(seen.buttons.join(','), text));
    }
  };
}

// The symbol of a stop row that stops with the bracket message.
const QByteArray kBrackets;

// The value column of every product row of a plain report: the last field of
// each line that starts with a row number and holds the arrow.
QStringList ReportValues(const std::string& plain) {
  QStringList values;
  const QString arrow = U(runtext::kArrow);
  static const QRegularExpression rowStart(QStringLiteral("^\\s*\\d+\\s"));
  for (const QString& line : GbkToQString(plain).split(QRegularExpression(QStringLiteral("\r?\n")))) {
    if (!rowStart.match(line).hasMatch() || !line.contains(arrow)) continue;
    values << line.split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
  }
  return values;
}

}  // namespace

class EntryTableTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void entries_data();
  void entries();

 private:
  QLineEdit* Edit(ControlId id) const { return qobject_cast<QLineEdit*>(m_dlg->Control(id)); }
  QPushButton* Button(ControlId id) const { return qobject_cast<QPushButton*>(m_dlg->Control(id)); }
  QListWidget* ListWidget(ListKind kind) const { return qobject_cast<QListWidget*>(m_dlg->Control(ListControl(kind))); }
  QTabWidget* Tabs() const { return qobject_cast<QTabWidget*>(m_dlg->Control(ControlId::Tabs)); }

  void ShowPage(ListKind kind) const;
  [[nodiscard]] bool PageShown(ListKind kind) const;
  void TypeIntoField(ListKind kind, const QString& text) const;
  [[nodiscard]] bool AddByHand(ListKind kind, const QString& text) const;
  [[nodiscard]] QString RefusedBlank(ListKind kind) const;
  [[nodiscard]] QString Import(ListKind kind, const QByteArray& bytes) const;
  [[nodiscard]] QString BackAtDialog() const;
  [[nodiscard]] bool ChooseFirstOrder() const;

  std::unique_ptr<CCalcDlg> m_dlg;
};

void EntryTableTest::init() {
  m_dlg = std::make_unique<CCalcDlg>();
  m_dlg->show();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void EntryTableTest::cleanup() {
  m_dlg.reset();
  const QString open = test::WindowLeftOpen();
  QVERIFY2(open.isEmpty(), qPrintable(open));
}

void EntryTableTest::ShowPage(ListKind kind) const {
  if (PageShown(kind)) return;
  QTabBar* bar = Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(static_cast<int>(kind)).center());
}

bool EntryTableTest::PageShown(ListKind kind) const {
  return Edit(ExpressionField(kind))->isVisible() && Tabs()->currentIndex() == static_cast<int>(kind);
}

// Clicks into the page's expression field, clears it and types the text.
void EntryTableTest::TypeIntoField(ListKind kind, const QString& text) const {
  ShowPage(kind);
  QLineEdit* edit = Edit(ExpressionField(kind));
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, text);
}

bool EntryTableTest::AddByHand(ListKind kind, const QString& text) const {
  const size_t before = m_dlg->Model().List(kind).Count();
  TypeIntoField(kind, text);
  QTest::mouseClick(Button(AddButton(kind)), Qt::LeftButton);
  return m_dlg->Model().List(kind).Count() == before + 1;
}

// Types a line of blanks and clicks "添加": the empty-entry warning of the list
// comes and nothing is added. Empty when so, else what went wrong.
QString EntryTableTest::RefusedBlank(ListKind kind) const {
  const std::string_view empty = kind == ListKind::Template ? modeltext::kEmptyTemplate
                                 : kind == ListKind::Block1 ? modeltext::kEmptyBlock1
                                                            : modeltext::kEmptyBlock2;
  const size_t before = m_dlg->Model().List(kind).Count();
  TypeIntoField(kind, QStringLiteral("     "));
  CModalAnswerer answerer({ExpectBox(U(modeltext::kCaptionWarning), U(empty), QMessageBox::Warning)});
  QTest::mouseClick(Button(AddButton(kind)), Qt::LeftButton);
  if (!answerer.Clean()) return answerer.Report();
  if (m_dlg->Model().List(kind).Count() != before) return QStringLiteral("a line of blanks was added");
  return BackAtDialog();
}

// Writes the bytes to a list file in a folder of its own and imports it into the
// list through "注入" and the file dialog. Empty when the dialog took the file
// and nothing else came, else what went wrong.
QString EntryTableTest::Import(ListKind kind, const QByteArray& bytes) const {
  QTemporaryDir dir;
  if (!dir.isValid() || !WriteAll(dir.filePath(QStringLiteral("list.txt")), bytes)) {
    return QStringLiteral("cannot write the list file");
  }
  ShowPage(kind);
  CModalAnswerer answerer({test::ChooseFile(dir.path(), QStringLiteral("list.txt"))});
  QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
  return answerer.Clean() ? BackAtDialog() : answerer.Report();
}

// A user goes on once the dialog is active again after a box or a file dialog:
// a click before would land in a window that does not have the focus yet, and
// the focus handling of the order box would not run. Headless there is no
// window manager to give the activation back, so the test does.
QString EntryTableTest::BackAtDialog() const {
  m_dlg->activateWindow();
  return QTest::qWaitForWindowActive(m_dlg.get()) ? QString()
                                                  : QStringLiteral("the dialog did not become active again");
}

// Opens the order box and picks its first item, the lists in their own order.
bool EntryTableTest::ChooseFirstOrder() const {
  auto* box = qobject_cast<QComboBox*>(m_dlg->Control(ControlId::OrderBox));
  QTest::mouseClick(box, Qt::LeftButton);
  if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }) || box->count() == 0) return false;
  box->view()->setCurrentIndex(box->model()->index(0, 0));
  QTest::keyClick(box->view(), Qt::Key_Return);
  return QTest::qWaitFor([box] { return !box->view()->isVisible(); }) && box->currentIndex() == 0;
}

void EntryTableTest::entries_data() {
  QTest::addColumn<QStringList>("templates");  // typed into the lists' fields and added
  QTest::addColumn<QStringList>("block1");
  QTest::addColumn<QStringList>("block2");
  QTest::addColumn<int>("importInto");  // a list file imported after the typed entries; -1: none
  QTest::addColumn<QByteArray>("fileBytes");
  QTest::addColumn<int>("blankInto");          // a line of blanks typed and refused; -1: none
  QTest::addColumn<int>("kind");               // the list whose entries are checked
  QTest::addColumn<QByteArrayList>("stored");  // its entries, GBK, once everything went in
  QTest::addColumn<int>("stopRow");            // the entry of `kind` the run stops on; -1: the run ends
  QTest::addColumn<QByteArray>("symbol");      // the text the stop names, GBK; kBrackets: the bracket stop
  QTest::addColumn<QStringList>("values");     // the value column of the report's rows

  const int t = int(ListKind::Template), b1 = int(ListKind::Block1), b2 = int(ListKind::Block2);
  const QString impossible = U(runtext::kNotWeighedMarker);
  const auto stop = [&](const char* name, const QStringList& templates, const QStringList& block1,
                        const QStringList& block2, int kind, const QByteArrayList& stored, int row,
                        const QByteArray& symbol) {
    QTest::newRow(name) << templates << block1 << block2 << -1 << QByteArray() << -1 << kind << stored << row << symbol
                        << QStringList();
  };
  const auto importedStop = [&](const char* name, const QStringList& templates, const QStringList& block1, int kind,
                                const QByteArray& bytes, const QByteArrayList& stored, int row,
                                const QByteArray& symbol) {
    QTest::newRow(name) << templates << block1 << QStringList() << kind << bytes << -1 << kind << stored << row
                        << symbol << QStringList();
  };
  const auto weighed = [&](const char* name, const QStringList& templates, const QStringList& block1,
                           const QStringList& block2, int importInto, const QByteArray& bytes, int blankInto, int kind,
                           const QByteArrayList& stored, const QStringList& values) {
    QTest::newRow(name) << templates << block1 << block2 << importInto << bytes << blankInto << kind << stored << -1
                        << QByteArray() << values;
  };

  // Text the reading cannot take stops the run, named as the bad symbol, as typed.
  stop("K4[Fe(C-N)6]", {"K4[Fe(C-N)6]"}, {"NH3"}, {}, t, {"K4[Fe(C-N)6]"}, 0, "C-N");
  stop("CH3-CH3, second entry", {"H2O"}, {"NH3", "CH3-CH3"}, {}, b1, {"NH3", "CH3-CH3"}, 1, "-C");
  stop("C2h5 in building block two", {"H2O"}, {"NH3"}, {"C2h5"}, b2, {"C2h5"}, 0, "h");
  // Nothing to weigh: the whole entry is named.
  stop("5", {"H2O", "5"}, {"NH3"}, {}, t, {"H2O", "5"}, 1, "5");
  stop(".", {"H2O"}, {"."}, {}, b1, {"."}, 0, ".");
  stop(".. between blanks, stored trimmed", {"H2O"}, {"NH3"}, {"  ..  "}, b2, {".."}, 0, "..");
  stop("中", {"H2O"}, {U("中")}, {}, b1, {G("中")}, 0, G("中"));
  stop("甘氨酸, three parts", {U("甘氨酸")}, {"NH3"}, {"H2O"}, t, {G("甘氨酸")}, 0, G("甘氨酸"));
  // A byte above 0x7F is not trimmed: the entry keeps it and is refused.
  importedStop("H2O + one Latin-1 byte, imported", {"H2O"}, {}, b1, "NaCl\r\nH2O\xE9\r\n", {"NaCl", "H2O\xE9"}, 1,
               "O\xE9");

  // Control bytes and blanks around an entry are trimmed: the entry weighs what it says.
  weighed("H2O + TAB, imported", {}, {"NH3"}, {}, t, "H2O\t\r\n", -1, t, {"H2O"}, {"17.0304"});
  weighed("H2O + NUL, imported", {"CH3OH"}, {}, {}, b1, QByteArray("H2O\0\r\n", 6), -1, b1, {"H2O"}, {"32.0420"});
  weighed("lines of blanks, imported", {}, {"NaCl"}, {}, t, "  \t \r\nH2O\r\n   \r\n\x7F\r\n", -1, t, {"H2O"},
          {"58.4428"});
  weighed("a line of blanks, typed", {"H2O"}, {"NH3"}, {}, -1, {}, b1, b1, {"NH3"}, {"17.0304"});
  weighed("H2O between blanks, typed", {" H2O   "}, {"NH3"}, {}, -1, {}, -1, t, {"H2O"}, {"17.0304"});

  // What chemists write: every kind of bracket, nested; the hydrate dots typed
  // (the bullet, which GBK lacks, is kept as the middle dot) and imported from
  // GBK and UTF-8 list files; leading counts; D, T and isotope labels. With
  // H2O as the other part, each product weighs what its entry does.
  weighed("brackets of every kind, nested", {"K4(Fe(CN)6)", "K4[Fe(CN)6]", "[Cu(NH3)4]SO4", "K3{Fe(CN)6}"}, {"H2O"}, {},
          -1, {}, -1, t, {"K4(Fe(CN)6)", "K4[Fe(CN)6]", "[Cu(NH3)4]SO4", "K3{Fe(CN)6}"},
          {"368.3452", "368.3452", "227.7282", "329.2472"});
  const QString hydrate = QStringLiteral("249.6826");
  weighed("hydrate dots, typed", {U("CuSO4·5H2O"), "CuSO4*5H2O", U("CuSO4．5H2O"), U("CuSO4··5H2O")}, {"H2O"}, {}, -1,
          {}, -1, t, {G("CuSO4·5H2O"), "CuSO4*5H2O", G("CuSO4．5H2O"), G("CuSO4··5H2O")},
          {hydrate, hydrate, hydrate, hydrate});
  weighed("the bullet, typed", {U("CuSO4•5H2O")}, {"H2O"}, {}, -1, {}, -1, t, {G("CuSO4·5H2O")}, {hydrate});
  weighed("hydrate dots, imported from GBK", {}, {"H2O"}, {}, t, G("CuSO4·5H2O\r\nCuSO4．5H2O\r\n"), -1, t,
          {G("CuSO4·5H2O"), G("CuSO4．5H2O")}, {hydrate, hydrate});
  weighed("hydrate dots, imported from UTF-8", {}, {"H2O"}, {}, t, "CuSO4•5H2O\r\nCuSO4．5H2O\r\nCuSO4*5H2O\r\n", -1, t,
          {G("CuSO4·5H2O"), G("CuSO4．5H2O"), "CuSO4*5H2O"}, {hydrate, hydrate, hydrate});
  weighed("leading counts", {"2H2O", "3(NH4)2SO4"}, {"H2O"}, {}, -1, {}, -1, t, {"2H2O", "3(NH4)2SO4"},
          {"36.0304", "396.4026"});
  weighed("D, T and isotope labels", {"D2O", "CD3OD", "T2O", "[13C]6H12O6", "C5[13C]H12O6", "[15N]H3"}, {"H2O"}, {}, -1,
          {}, -1, t, {"D2O", "CD3OD", "T2O", "[13C]6H12O6", "C5[13C]H12O6", "[15N]H3"},
          {"20.0276", "36.0668", "22.0315", "186.1113", "181.1496", "18.0238"});
  // Only H and O make the water that a bond takes off.
  weighed("D2O + D2O beside D2O + H2O", {"D2O"}, {"D2O", "H2O"}, {}, -1, {}, -1, b1, {"D2O", "H2O"},
          {impossible, "20.0276"});
  // The near misses stay refused.
  stop("K4[Fe(CN)6", {"K4[Fe(CN)6"}, {"NH3"}, {}, t, {"K4[Fe(CN)6"}, 0, kBrackets);
  stop("[Fe(CN)6)", {"H2O"}, {"[Fe(CN)6)"}, {}, b1, {"[Fe(CN)6)"}, 0, kBrackets);
  stop("[13]C", {"H2O", "[13]C"}, {"NH3"}, {}, t, {"H2O", "[13]C"}, 1, "[13]");
  stop("[13X]", {"H2O"}, {"NH3"}, {"[13X]"}, b2, {"[13X]"}, 0, "[13X]");
  stop("2", {"2"}, {"NH3"}, {}, t, {"2"}, 0, "2");
  stop("2.5H2O", {"H2O"}, {"2.5H2O"}, {}, b1, {"2.5H2O"}, 0, "2");
  stop("C0", {"C0"}, {"NH3"}, {}, t, {"C0"}, 0, "C0");
  stop("CH3C0OH", {"H2O"}, {"NH3", "CH3C0OH"}, {}, b1, {"NH3", "CH3C0OH"}, 1, "C0");
  stop("H2O0", {"H2O0"}, {"NH3"}, {}, t, {"H2O0"}, 0, "O0");
  importedStop("C0, imported from UTF-8", {"H2O"}, {}, b1, "NH3\r\nCH3C0OH\r\n", {"NH3", "CH3C0OH"}, 1, "C0");

  // Products without the water to take off are marked; their neighbours stay numbers.
  weighed("C + C + C", {"C"}, {"C"}, {"C"}, -1, {}, -1, t, {"C"}, {impossible});
  weighed("NaCl + NaCl beside NaCl + H2O", {"NaCl"}, {"NaCl", "H2O"}, {}, -1, {}, -1, b1, {"NaCl", "H2O"},
          {impossible, "58.4428"});
  weighed("CH4 + NH3 beside CH4 + CH3OH", {"CH4"}, {"NH3", "CH3OH"}, {}, -1, {}, -1, b1, {"NH3", "CH3OH"},
          {impossible, "30.0694"});
  weighed("H2 + H2 beside H2O + NH3", {"H2", "H2O"}, {"H2", "NH3"}, {}, -1, {}, -1, t, {"H2", "H2O"},
          {impossible, impossible, "2.0158", "17.0304"});
}

void EntryTableTest::entries() {
  QFETCH(QStringList, templates);
  QFETCH(QStringList, block1);
  QFETCH(QStringList, block2);
  QFETCH(int, importInto);
  QFETCH(QByteArray, fileBytes);
  QFETCH(int, blankInto);
  QFETCH(int, kind);
  QFETCH(QByteArrayList, stored);
  QFETCH(int, stopRow);
  QFETCH(QByteArray, symbol);
  QFETCH(QStringList, values);

  const QStringList typed[3] = {templates, block1, block2};
  for (ListKind list : kAllKinds) {
    for (const QString& text : typed[Index(list)]) {
      QVERIFY2(AddByHand(list, text), qPrintable(QStringLiteral("\"%1\" was not added").arg(text)));
    }
    if (importInto == static_cast<int>(list)) {
      const QString imported = Import(list, fileBytes);
      QVERIFY2(imported.isEmpty(), qPrintable(imported));
    }
    if (blankInto == static_cast<int>(list)) {
      const QString refused = RefusedBlank(list);
      QVERIFY2(refused.isEmpty(), qPrintable(refused));
    }
  }
  const auto checked = static_cast<ListKind>(kind);
  QByteArrayList entries;
  for (const std::string& entry : m_dlg->Model().List(checked).Entries()) entries << QByteArray::fromStdString(entry);
  QCOMPARE(entries, stored);
  const bool twoParts = m_dlg->Model().List(ListKind::Block2).Count() == 0;
  QVERIFY(ChooseFirstOrder());
  QCOMPARE(qobject_cast<QComboBox*>(m_dlg->Control(ControlId::OrderBox))->currentText(),
           U(twoParts ? modeltext::kOrderTB1 : modeltext::kOrderTB1B2));

  // Unnumbered: a note says so; a run of two parts is told of the missing part first.
  std::vector<ModalStep> steps;
  if (twoParts) steps.push_back(ExpectBox(U(modeltext::kCaptionNote), U(runtext::kNoBlock2), QMessageBox::Question));
  steps.push_back(ExpectBox(U(modeltext::kCaptionNote), U(runtext::kNoNumbers), QMessageBox::Question));
  std::optional<std::string> report;
  if (stopRow >= 0) {
    const QByteArray& entry = stored[stopRow];
    // A byte that starts a character but ends the entry (0xE9 from a Latin-1
    // file) is quoted as "?": it must not take the closing quote with it.
    QString message = symbol.isNull() ? U(runtext::kEntryQuoteOpen) + FromGbk(entry) + U(runtext::kBracketsAfter)
                                      : U(runtext::kEntryQuoteOpen) + FromGbk(entry) + U(runtext::kBadSymbolMiddle) +
                                            FromGbk(symbol) + U(runtext::kBadSymbolAfter);
    message.replace(QChar(0xFFFD), QLatin1Char('?'));
    steps.push_back(ExpectBox(U(modeltext::kCaptionError), message, QMessageBox::Critical));
  } else {
    steps.push_back([&report](CModalAnswerer& answerer, QWidget* window) {
      auto* result = qobject_cast<CResultDlg*>(window);
      if (result == nullptr) {
        const auto* box = qobject_cast<QMessageBox*>(window);
        answerer.Fail(QStringLiteral("expected the result dialog, got %1 %2")
                          .arg(QString::fromLatin1(window->metaObject()->className()), box ? box->text() : QString()));
        window->close();
        return;
      }
      report = result->View()->Text().Bytes();
      result->reject();
    });
  }
  CModalAnswerer answerer(std::move(steps));
  QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  QVERIFY(Button(ControlId::Ok)->isEnabled());

  if (stopRow >= 0) {
    // The faulty entry is where the user can mend it.
    QVERIFY(PageShown(checked));
    QCOMPARE(m_dlg->Model().List(checked).Selection(), std::optional<size_t>(static_cast<size_t>(stopRow)));
    QListWidget* list = ListWidget(checked);
    QCOMPARE(list->currentRow(), stopRow);
    QCOMPARE(list->item(stopRow)->text(), FromGbk(stored[stopRow]));
    QVERIFY(list->item(stopRow)->isSelected());
    QCOMPARE(m_dlg->focusWidget(), Edit(ExpressionField(checked)));
    QCOMPARE(Edit(ExpressionField(checked))->text(), FromGbk(stored[stopRow]));
  } else {
    QVERIFY(report.has_value());
    QCOMPARE(ReportValues(*report), values);
  }
}

}  // namespace combicalc

int main(int argc, char** argv) {
  // Whatever the dialog keeps between runs goes here, never into the user's folder.
  QTemporaryDir stateHome;
  if (!stateHome.isValid()) return 1;
  qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
  QApplication app(argc, argv);
  combicalc::EntryTableTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "entrytable_test.moc"
