/*
 * Drives the main dialog the way a user would, with mouse clicks, key events, drops and modal
 * answers, then compares what the widgets show with what the model holds. The dialog is built anew
 * for each data row by init() and destroyed by cleanup(), so no state passes between rows through
 * it. Because a modal box blocks the click that opens it, a test first hands CModalAnswerer the
 * steps for the expected windows, then clicks, then asks the answerer whether they went as
 * planned. The helper functions build such steps or read lists into comparable form; the class's
 * own helpers perform the user's gestures and report failure through their results.
 */
#include <sys/stat.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/report.h"
#include "run/texts.h"
#include "tests/support/recordingservices.h"
#include "tests/ui/modalanswerer.h"
#include "ui/calcdlg.h"
#include "ui/captionprogressctrl.h"
#include "ui/gbkstring.h"
#include "ui/helpwindow.h"
#include "ui/listundo.h"
#include "ui/messagebox.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"
#include "ui/statefile.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

// Expected texts pass through the same UiText conversion wherever the tests compare against an
// interface constant, so the comparisons are between QStrings.
QString U(std::string_view utf8) { return UiText(utf8); }

using test::CModalAnswerer;
using ModalStep = CModalAnswerer::Step;

// A step that notes its problems in a list, which go to the answerer's failures.
ModalStep Noting(std::function<void(QWidget*, QStringList& failures)> act) {
  // The callback is moved into the returned step, because the step runs long after this function
  // has returned. The problems are gathered in a local list first, so one window can report
  // several differences, each as its own failure.
  return [act = std::move(act)](CModalAnswerer& answerer, QWidget* window) {
    QStringList failures;
    act(window, failures);
    for (const QString& failure : failures) answerer.Fail(failure);
  };
}

// Types text into a widget as key events carrying the text, one character at a
// time, the way an input method delivers Chinese.
void Type(QWidget* widget, const QString& text) {
  // The key code is 0 and just the text is filled in, so a widget has nothing but the characters
  // to act on. sendEvent delivers at once, so the field has handled the whole text when this
  // returns. The loop goes by QChar, which means a character outside the basic plane would arrive
  // as two halves.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

// Sorted, so that comparing two sets of buttons does not depend on the order in which the box
// lists them. Every caller sorts the expected texts too, through Sorted().
QStringList ButtonTexts(const QMessageBox* box) {
  QStringList texts;
  for (const QAbstractButton* button : box->buttons()) texts << button->text();
  texts.sort();
  return texts;
}

// Takes the list by value, so the caller's copy keeps its order.
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// A constant at namespace scope is normally initialised before QTEST_MAIN creates the application,
// so the text conversion used here has to work without one.
const QStringList kOkButton = {U(uitext::kBoxOk)};

// A message box with exactly this caption, text, icon and buttons; presses `press`.
ModalStep ExpectBox(QString caption, QString text, QMessageBox::Icon icon, QStringList buttons, QString press) {
  // Captures by copy: the step runs inside the box's event loop, when the arguments of ExpectBox
  // are long gone.
  return Noting([=](QWidget* window, QStringList& failures) {
    // The cast gives null for any other kind of window. That window is closed here rather than
    // left, since the click that opened it does not return while a modal window stays up.
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr) {
      failures << QStringLiteral("expected the box \"%1\", got a %2").arg(text, window->metaObject()->className());
      window->close();
      return;
    }
    // Differences in caption, text, icon or buttons are noted without leaving the step, so the box
    // is still answered below and the test can finish and report them together.
    if (box->windowTitle() != caption)
      failures << QStringLiteral("caption \"%1\", not \"%2\"").arg(box->windowTitle(), caption);
    if (box->text() != text) failures << QStringLiteral("text \"%1\", not \"%2\"").arg(box->text(), text);
    if (box->icon() != icon)
      failures << QStringLiteral("icon %1, not %2 in \"%3\"").arg(box->icon()).arg(icon).arg(text);
    if (ButtonTexts(box) != Sorted(buttons)) {
      failures << QStringLiteral("buttons %1, not %2").arg(ButtonTexts(box).join(','), Sorted(buttons).join(','));
    }
    // The button is looked up by its visible text, as the user would find it. The step returns
    // straight after the click, because the click ends the box and nothing of it should be touched
    // afterwards.
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == press) {
        button->click();
        return;
      }
    }
    failures << QStringLiteral("no button \"%1\" in \"%2\"").arg(press, text);
    // Reached when no button carries the wanted text; closing the box lets the blocked command go
    // on, and the noted failure then fails the test.
    box->close();
  });
}

// The caption is a UTF-8 constant converted here, while the text is expected to be converted
// already, since many callers assemble it from parts or from GBK.
ModalStep ExpectMessage(std::string_view caption, const QString& text, QMessageBox::Icon icon) {
  return ExpectBox(U(caption), text, icon, kOkButton, U(uitext::kBoxOk));
}

// The question 全删 asks of a list of more than one entry; presses `press`.
ModalStep ConfirmDeleteAll(ListKind kind, size_t count, std::string_view press = uitext::kBoxYes) {
  // Indexed by Index(kind), so the labels must stand in the order template, block one, block two.
  // The question has two places to fill: the label of the list and then the number of entries,
  // such as 3 after three additions.
  constexpr std::array<std::string_view, 3> kLabels = {modeltext::kTabTemplate, modeltext::kTabBlock1,
                                                       modeltext::kTabBlock2};
  return ExpectBox(U(modeltext::kAppName), U(uitext::kDeleteAllQuestion).arg(U(kLabels[Index(kind)])).arg(count),
                   QMessageBox::Warning, {U(uitext::kBoxYes), U(uitext::kBoxNo)}, U(press));
}

// The file dialog of import or export: goes to the path's folder, types its
// name and presses the dialog's accept button; `after` runs once the dialog has
// taken the name, before the command goes on with the file.
ModalStep ChooseFile(QString path, std::function<void()> after = {}) {
  // Both helper widgets are looked up before anything is typed, so a wrong window is reported once
  // and closed instead of being half filled in.
  return Noting([=](QWidget* window, QStringList& failures) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    // These are the object names inside Qt's own file dialog. A platform's native dialog has no
    // such children, so this step works only while the program shows the Qt one.
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    if (name == nullptr || buttons == nullptr) {
      failures << QStringLiteral("expected a file dialog, got a %1").arg(window->metaObject()->className());
      window->close();
      return;
    }
    const QFileInfo info(path);
    // The folder is set before the name, and the name field is cleared first, so that nothing the
    // dialog proposed by itself mixes with the typed name. Just the file name is typed, without
    // its folder.
    dialog->setDirectory(info.absolutePath());
    name->clear();
    Type(name, info.fileName());
    // The same step serves both commands: a dialog in save mode has a Save button, and one in open
    // mode has an Open button.
    buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open)
        ->click();
    // When an existing file is about to be replaced, the click opens a nested question and does
    // not return until that is answered, so a ConfirmReplace step must follow this one in the
    // list. A dialog still visible here has refused the name and is rejected to release the
    // command.
    if (dialog->isVisible()) {
      failures << QStringLiteral("the file dialog did not take %1").arg(path);
      dialog->reject();
      return;
    }
    // At this point the name is accepted but the command has not yet touched the file, which lets
    // fileErrors remove or swap it in between.
    if (after) after();
  });
}

// The question of a save dialog before it replaces an existing file: yes.
ModalStep ConfirmReplace() {
  // Needs no text or caption, since this box belongs to the file dialog and not to the program's
  // own messages.
  return Noting([](QWidget* window, QStringList& failures) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr) {
      failures
          << QStringLiteral("expected the question before replacing, got a %1").arg(window->metaObject()->className());
      window->close();
      return;
    }
    // Chosen by role instead of by text, because the wording of this box comes from Qt and its
    // translation. Both the yes and the accept role count as agreement.
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) == QMessageBox::YesRole || box->buttonRole(button) == QMessageBox::AcceptRole) {
        button->click();
        return;
      }
    }
    failures << QStringLiteral("no yes button in \"%1\"").arg(box->text());
    box->close();
  });
}

// The result dialog: runs the check, then closes it.
ModalStep CloseResult(std::function<void(CResultDlg*, QStringList&)> check) {
  // The check gets the same failure list as the step, so what it notes fails the test in the same
  // way as a wrong window does.
  return Noting([=](QWidget* window, QStringList& failures) {
    auto* dialog = qobject_cast<CResultDlg*>(window);
    if (dialog == nullptr) {
      failures << QStringLiteral("expected the result dialog, got a %1").arg(window->metaObject()->className());
      window->close();
      return;
    }
    // The check runs while the dialog is still open and may look at both it and the main dialog;
    // reject() then ends the modal loop, after which the result dialog must not be used.
    check(dialog, failures);
    dialog->reject();
  });
}

// Aims at the circle itself, taken from the style. A radio button reacts only within its click
// area, and the middle of a widget wider than its label could lie beside it.
void ClickRadio(QRadioButton* radio) {
  QStyleOptionButton option;
  option.initFrom(radio);
  const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
  QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Reads the widget's rows from top to bottom, so the result can be compared directly with
// Entries().
QStringList Rows(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// The model keeps its entries in GBK; they are converted here so that they can be compared with
// the widget's rows and with literals.
QStringList Entries(const CEntryList& list) {
  QStringList entries;
  for (const std::string& entry : list.Entries()) entries << GbkToQString(entry);
  return entries;
}

// Asks the selection model and not the current row, because Qt lets an item be current without
// being selected. Gives -1 when nothing is selected.
int SelectedRow(const QListWidget* list) {
  const QModelIndexList selected = list->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// Uses the same -1 for no selection as SelectedRow(), so that the two numbers can be compared as
// they are.
int ModelSelection(const CEntryList& list) { return list.Selection() ? static_cast<int>(*list.Selection()) : -1; }

// For expected values that are held or written as GBK bytes, such as exported files, the plain
// report and the combination order.
std::string Gbk(std::string_view utf8) { return TextGbk(utf8); }

// A file that cannot be opened yields a marker text instead of an empty array, so a failed read
// cannot pass for an empty file in a comparison.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening for writing truncates, so an existing file is replaced. A short write counts as failure,
// and the file is closed when the function returns.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The reason a file-error box gives, in Chinese.
QString ErrnoText(int error) { return GbkToQString(FileErrorReasonGbk(error)); }

}  // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once for each row
// its _data partner adds. init() and cleanup() go around each of those runs, so a row can rely on
// nothing an earlier one left in the dialog.
class CalcDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layout_data();
  void layout();
  void labels_data();
  void labels();
  void startState();
  void fontCoversInterface();

  void typeAndEnterAdds_data();
  void typeAndEnterAdds();
  void pageButtons_data();
  void pageButtons();
  void refusals_data();
  void refusals();
  void duplicateQuestion_data();
  void duplicateQuestion();
  void tabChange_data();
  void tabChange();
  void orderBox();
  void radios_data();
  void radios();
  void startNumberLimit_data();
  void startNumberLimit();
  void steppedStartTooLong();
  void enterInStartField_data();
  void enterInStartField();

  void runStops_data();
  void runStops();
  void wholeRun();
  void secondRunKeepsChosenOrder();
  void unsoundProductsNoted();

  void importExportRoundTrip();
  void fileErrors_data();
  void fileErrors();
  void dropImport_data();
  void dropImport();
  void neighboursApart_data();
  void neighboursApart();

  void messageBoxes_data();
  void messageBoxes();
  void help();
  void closeAsksNothing_data();
  void closeAsksNothing();

  void restoredListsFollowTheButtons_data();
  void restoredListsFollowTheButtons();
  void undoAndRedo_data();
  void undoAndRedo();
  void undoAcrossPages();
  void undoLimits();
  void selectionScrolledIntoView();
  void deleteAllAsksFirst();
  void controlsFollowTheSize();
  void importNameWithoutEnding_data();
  void importNameWithoutEnding();

 private:
  template <typename W>
  W* Get(ControlId id) const {
    // Null when the control is missing or is of another class. The callers use the result at once,
    // so an id must be asked for with the widget type it really has.
    return qobject_cast<W*>(m_dlg->Control(id));
  }
  QLineEdit* Edit(ControlId id) const { return Get<QLineEdit>(id); }
  QPushButton* Button(ControlId id) const { return Get<QPushButton>(id); }
  QListWidget* ListWidget(ListKind kind) const { return Get<QListWidget>(ListControl(kind)); }
  QComboBox* OrderBox() const { return Get<QComboBox>(ControlId::OrderBox); }
  QTabWidget* Tabs() const { return Get<QTabWidget>(ControlId::Tabs); }
  CCalcModel& Model() const { return m_dlg->Model(); }

  // The user's ways into the dialog.
  void ClickTab(ListKind kind) const;
  void ClickInto(QWidget* widget) const;
  void Retype(QLineEdit* edit, const QString& text) const;
  void ClickEntry(ListKind kind, int row) const;
  // The gestures that can fail return whether they worked and are marked nodiscard, so that a test
  // cannot overlook a failed preparation and then check the wrong state.
  [[nodiscard]] bool ChooseOrder(int row) const;
  [[nodiscard]] bool AddByHand(ListKind kind, const QString& text) const;
  [[nodiscard]] bool PageShown(ListKind kind) const;
  [[nodiscard]] bool ListMirrorsModel(ListKind kind) const;

  // What the dialog shows of its lists: each list's entries, selection, count
  // and buttons, its widget's rows and selection, and the combination count.
  struct Shown {
    std::array<QStringList, 3> entries;
    // -1 stands for no selection, and -2 is written by ShownLists() when a page's buttons disagree
    // with one another.
    std::array<int, 3> selection{};
    std::array<QStringList, 3> rows;
    std::array<int, 3> selectedRow{};
    std::array<QString, 3> counts;
    std::array<bool, 3> buttons{};
    QString combinations;
    // Compares all the members, so a difference in any list, count, button state or the
    // combination count makes two snapshots unequal.
    bool operator==(const Shown&) const = default;
  };
  Shown ShownLists() const;

  // Created in init() and released in cleanup(); null outside a running test.
  std::unique_ptr<CCalcDlg> m_dlg;
};

// Waits until the window is active, because focus checks and key events depend on it.
void CalcDlgTest::init() {
  m_dlg = std::make_unique<CCalcDlg>();
  m_dlg->show();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

// The dialog goes first, so that whatever is still open afterwards was left behind by the test. A
// window left over could otherwise receive the answers meant for the next test.
void CalcDlgTest::cleanup() {
  m_dlg.reset();
  const QString open = combicalc::test::WindowLeftOpen();
  QVERIFY2(open.isEmpty(), qPrintable(open));
}

// The position comes from the number of the kind, which relies on the tabs standing in the same
// order as the kinds: 0 template, 1 block one, 2 block two.
void CalcDlgTest::ClickTab(ListKind kind) const {
  QTabBar* bar = Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(static_cast<int>(kind)).center());
}

// Clicks 4 pixels from the left edge at half height, which stays within the widget however wide it
// is, and gives the widget focus in the way a user would.
void CalcDlgTest::ClickInto(QWidget* widget) const {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, widget->height() / 2));
}

// Clears with Ctrl+A and Delete before typing, since a field keeps its text after many commands.
// Using keys instead of setText() lets the field's own input handling and limits take part.
void CalcDlgTest::Retype(QLineEdit* edit, const QString& text) const {
  ClickInto(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, text);
}

// The item's rectangle is in coordinates of the viewport, so the click must go to the viewport and
// not to the list. The row has to be scrolled into view, or the point lies outside.
void CalcDlgTest::ClickEntry(ListKind kind, int row) const {
  QListWidget* list = ListWidget(kind);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

// Chooses through the opened drop-down list, as the choices offered depend on whether block two
// has entries. Returns false when the list does not open, has no such row, does not close again or
// ends on another row.
bool CalcDlgTest::ChooseOrder(int row) const {
  QComboBox* box = OrderBox();
  QTest::mouseClick(box, Qt::LeftButton);
  if (!QTest::qWaitFor([box] { return box->view()->isVisible(); })) return false;
  // Checked only once the list is open, because its number of choices changes: a fresh dialog
  // holds three orders, but with block two empty the opened list offers two.
  if (row >= box->count()) return false;
  // Marks the row and confirms it with Return, so the box goes through its normal selection by
  // keyboard rather than having its index set from outside.
  box->view()->setCurrentIndex(box->model()->index(row, 0));
  QTest::keyClick(box->view(), Qt::Key_Return);
  return QTest::qWaitFor([box] { return !box->view()->isVisible(); }) && box->currentIndex() == row;
}

// Leaves the page of that kind shown. The tab is clicked just when needed, as a change of page
// also takes the selection from the list left behind.
bool CalcDlgTest::AddByHand(ListKind kind, const QString& text) const {
  if (!PageShown(kind)) ClickTab(kind);
  const size_t before = Model().List(kind).Count();
  Retype(Edit(ExpressionField(kind)), text);
  QTest::mouseClick(Button(AddButton(kind)), Qt::LeftButton);
  // True only when the list grew by exactly one, so a refused or unanswered addition makes the
  // calling test stop at its preparation.
  return Model().List(kind).Count() == before + 1;
}

// Asks both the field and the tab bar, so a page whose tab is marked while its controls are still
// hidden does not count as shown.
bool CalcDlgTest::PageShown(ListKind kind) const {
  return Edit(ExpressionField(kind))->isVisible() && Tabs()->currentIndex() == static_cast<int>(kind);
}

// Compares texts, order and selection together; the tests call it after commands to catch a model
// change that did not reach the screen, or the reverse.
bool CalcDlgTest::ListMirrorsModel(ListKind kind) const {
  const CEntryList& list = Model().List(kind);
  return Rows(ListWidget(kind)) == Entries(list) && SelectedRow(ListWidget(kind)) == ModelSelection(list);
}

// Takes a snapshot of copies, so one taken before an edit stays unchanged while the dialog goes
// on.
CalcDlgTest::Shown CalcDlgTest::ShownLists() const {
  Shown shown;
  for (ListKind kind : kAllKinds) {
    const size_t i = Index(kind);
    shown.entries[i] = Entries(Model().List(kind));
    shown.selection[i] = ModelSelection(Model().List(kind));
    shown.rows[i] = Rows(ListWidget(kind));
    shown.selectedRow[i] = SelectedRow(ListWidget(kind));
    shown.counts[i] = Edit(CountField(kind))->text();
    // Both flags start true and each button can only clear one of them. Four enabled buttons leave
    // on true, four disabled ones leave off true, and three enabled with one disabled leave
    // neither.
    bool on = true;
    bool off = true;
    for (ControlId id : {UpdateButton(kind), InsertButton(kind), DeleteButton(kind), DeleteAllButton(kind)}) {
      on = on && Button(id)->isEnabled();
      off = off && !Button(id)->isEnabled();
    }
    // Mixed states show as neither.
    shown.buttons[i] = on;
    // Overwrites the selection with -2, a value that neither a row nor the missing selection
    // gives, so a snapshot with mixed buttons cannot equal one in a regular state.
    if (!on && !off) shown.selection[i] = -2;
  }
  shown.combinations = Edit(ControlId::CombinationCount)->text();
  return shown;
}

// Used in failure messages: the lists A, B and N with an empty third one come out as "[A,B] [N]
// []".
QString Describe(const std::array<QStringList, 3>& lists) {
  QStringList parts;
  for (const QStringList& list : lists) parts << QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
  return parts.join(QLatin1Char(' '));
}

// Every control with an id, where it stands in dialog units.
void CalcDlgTest::layout_data() {
  // The rows carry positions in dialog units, not pixels, because the pixel size follows from the
  // font, which layout() measures.
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("className");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("units");

  // Gathers the rows before they are added, so the controls repeated on the three pages and the
  // shared ones can go through the same final loop.
  struct Row {
    ControlId id;
    const char* className;
    std::string_view text;
    QRect units;
  };
  std::vector<Row> rows;
  // The three pages use identical places, as just one page is shown at a time.
  for (ListKind kind : kAllKinds) {
    rows.push_back({ExpressionField(kind), "QLineEdit", "", {17, 26, 327, 13}});
    rows.push_back({ListControl(kind), "QListWidget", "", {17, 41, 327, 107}});
    rows.push_back({AddButton(kind), "QPushButton", uitext::kAdd, {18, 160, 61, 14}});
    rows.push_back({UpdateButton(kind), "QPushButton", uitext::kUpdate, {84, 160, 61, 14}});
    rows.push_back({InsertButton(kind), "QPushButton", uitext::kInsert, {150, 160, 61, 14}});
    rows.push_back({DeleteButton(kind), "QPushButton", uitext::kDelete, {216, 160, 61, 14}});
    rows.push_back({DeleteAllButton(kind), "QPushButton", uitext::kDeleteAll, {282, 160, 61, 14}});
    rows.push_back({StartField(kind), "QLineEdit", "", {62, 179, 47, 12}});
    rows.push_back({CountField(kind), "QLineEdit", "", {150, 181, 33, 12}});
    // The three direction radios of a page have consecutive ids: for the template page 1013 is
    // increase, 1014 unchanged and 1015 decrease. Other tests rely on the same offsets.
    const int increase = static_cast<int>(IncreaseRadio(kind));
    rows.push_back({static_cast<ControlId>(increase), "QRadioButton", uitext::kIncrease, {247, 181, 33, 10}});
    rows.push_back({static_cast<ControlId>(increase + 1), "QRadioButton", uitext::kUnchanged, {283, 181, 33, 10}});
    rows.push_back({static_cast<ControlId>(increase + 2), "QRadioButton", uitext::kDecrease, {319, 181, 33, 10}});
  }
  const std::vector<Row> shared = {
      {ControlId::Tabs, "QTabWidget", "", {7, 7, 348, 148}},
      {ControlId::OrderBox, "QComboBox", "", {74, 211, 170, 45}},
      {ControlId::NonSymbolRadio, "QRadioButton", uitext::kNonSymbol, {267, 214, 41, 9}},
      {ControlId::SymbolRadio, "QRadioButton", uitext::kSymbol, {313, 213, 31, 10}},
      {ControlId::CombinationCount, "QLineEdit", "", {58, 234, 40, 12}},
      {ControlId::Progress, "combicalc::CCaptionProgressCtrl", "", {156, 231, 199, 14}},
      {ControlId::WeightRadio, "QRadioButton", uitext::kWeight, {22, 259, 50, 8}},
      {ControlId::MassRadio, "QRadioButton", uitext::kMass, {84, 259, 50, 8}},
      {ControlId::DecimalsBox, "QComboBox", "", {294, 256, 27, 70}},
      {ControlId::Ok, "QPushButton", uitext::kOk, {72, 282, 57, 14}},
      {ControlId::Close, "QPushButton", uitext::kClose, {132, 282, 57, 14}},
      {ControlId::Help, "QPushButton", uitext::kHelp, {192, 282, 57, 14}},
      {ControlId::Import, "QPushButton", uitext::kImport, {252, 282, 50, 14}},
      {ControlId::Export, "QPushButton", uitext::kExport, {305, 282, 50, 14}},
  };
  rows.insert(rows.end(), shared.begin(), shared.end());
  for (const Row& row : rows) {
    const int id = static_cast<int>(row.id);
    // The row is named after the id, so a failure names the control concerned.
    QTest::addRow("%d", id) << id << QString::fromLatin1(row.className) << U(row.text) << row.units;
  }
}

// Computes the expected pixels on its own instead of asking the dialog for its units, so an error
// in the dialog's conversion cannot hide itself.
void CalcDlgTest::layout() {
  QFETCH(int, id);
  QFETCH(QString, className);
  QFETCH(QString, text);
  QFETCH(QRect, units);

  // The dialog manager's conversion, computed here from the font alone.
  const QFontMetrics metrics(m_dlg->font());
  // The mean letter width, rounded to the nearest whole pixel. If the 52 letters together advance
  // 364 pixels, 364 / 26 is 14 and (14 + 1) / 2 gives 7.
  const int avgWidth =
      (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const int height = metrics.height();
  // Four horizontal units make one mean letter width, and adding 2 rounds to the nearest pixel.
  // With a width of 7, 363 units become (2541 + 2) / 4 = 635 pixels.
  const auto x = [avgWidth](int du) { return (du * avgWidth + 2) / 4; };
  // Eight vertical units make one line height, and adding 4 rounds. With a height of 15, 301 units
  // become (4515 + 4) / 8 = 564 pixels.
  const auto y = [height](int du) { return (du * height + 4) / 8; };
  QCOMPARE(m_dlg->size(), QSize(x(363), y(301)));

  // A control must be found under its number as object name and through Control(), and both ways
  // must lead to the same widget.
  QWidget* widget = m_dlg->findChild<QWidget*>(QString::number(id));
  QVERIFY(widget != nullptr);
  QCOMPARE(m_dlg->Control(static_cast<ControlId>(id)), widget);
  QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
  // Only buttons and radios have a text to compare; for fields, lists and boxes the text column is
  // empty and is not looked at.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);

  // The bar draws no border; the frame around it takes the bar's place.
  const QRect placed =
      className.contains(QLatin1String("Progress")) ? widget->parentWidget()->geometry() : widget->geometry();
  QCOMPARE(placed.topLeft(), QPoint(x(units.x()), y(units.y())));
  if (className == QLatin1String("QRadioButton")) {
    // Never narrower than its place, wider only as far as its text needs.
    QVERIFY(placed.width() >= x(units.width()));
    QVERIFY(placed.width() <= std::max(x(units.width()), widget->sizeHint().width()));
  } else {
    QCOMPARE(placed.width(), x(units.width()));
  }
  // A drop-down list's height counts its open list; closed it is as high as the style makes it.
  QCOMPARE(placed.height(), className == QLatin1String("QComboBox") ? widget->sizeHint().height() : y(units.height()));
}

// Labels and group boxes are found by their text instead of by an id. The alignment column is read
// for labels and has no effect on the two group rows.
void CalcDlgTest::labels_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("units");
  QTest::addColumn<bool>("rightAligned");
  QTest::newRow("start") << U(uitext::kStartNumberLabel) << QRect(13, 181, 43, 10) << true;
  QTest::newRow("count") << U(uitext::kCountLabel) << QRect(117, 181, 26, 10) << true;
  QTest::newRow("direction") << U(uitext::kDirectionLabel) << QRect(185, 182, 57, 8) << false;
  QTest::newRow("order") << U(uitext::kOrderLabel) << QRect(7, 212, 61, 10) << true;
  QTest::newRow("combinations") << U(uitext::kCombinationCountLabel) << QRect(13, 234, 40, 9) << true;
  QTest::newRow("progress") << U(uitext::kProgressLabel) << QRect(121, 234, 27, 9) << true;
  QTest::newRow("decimals") << U(uitext::kDecimalsLabel) << QRect(149, 259, 140, 8) << true;
  QTest::newRow("symbol group") << U(uitext::kSymbolGroup) << QRect(259, 203, 96, 23) << false;
  QTest::newRow("quantity group") << U(uitext::kQuantityGroup) << QRect(18, 247, 117, 27) << false;
}

void CalcDlgTest::labels() {
  QFETCH(QString, text);
  QFETCH(QRect, units);
  QFETCH(bool, rightAligned);
  QWidget* found = nullptr;
  // The alignment is compared inside the loop, so if several labels carried the same text, each
  // would have to match; the last one found is measured below.
  for (QLabel* label : m_dlg->findChildren<QLabel*>()) {
    if (label->text() == text) {
      QCOMPARE(bool(label->alignment() & Qt::AlignRight), rightAligned);
      found = label;
    }
  }
  for (QGroupBox* group : m_dlg->findChildren<QGroupBox*>()) {
    if (group->title() == text) found = group;
  }
  QVERIFY(found != nullptr);
  // Takes the pixels from the dialog's own units, whose conversion layout() checks separately.
  QCOMPARE(found->geometry(), m_dlg->Units().Rect(units.x(), units.y(), units.width(), units.height()));
  // The text fits: nothing of it is cut off.
  QVERIFY(found->fontMetrics().horizontalAdvance(text) <= found->width());
}

// Describes the dialog before the user has done anything, which is the starting point the other
// tests count on after init().
void CalcDlgTest::startState() {
  QCOMPARE(m_dlg->windowTitle(), U(uitext::kDialogTitle));
  // The icon must hold both small and large images at their own sizes, so that neither has to be
  // scaled from the other.
  QVERIFY(!m_dlg->windowIcon().isNull());
  QVERIFY(m_dlg->windowIcon().availableSizes().contains(QSize(16, 16)));
  QVERIFY(m_dlg->windowIcon().availableSizes().contains(QSize(32, 32)));
  QVERIFY(!(m_dlg->windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint));

  QVERIFY(PageShown(ListKind::Template));
  for (ListKind kind : {ListKind::Block1, ListKind::Block2}) {
    for (QWidget* child : m_dlg->findChildren<QWidget*>()) {
      // Widgets whose object name is not a number give 0 here and are passed over, as long as no
      // control has the id 0.
      const int id = child->objectName().toInt();
      if (id == static_cast<int>(ExpressionField(kind)) || id == static_cast<int>(ListControl(kind)) ||
          id == static_cast<int>(StartField(kind)) || id == static_cast<int>(CountField(kind)) ||
          id == static_cast<int>(AddButton(kind)) || id == static_cast<int>(IncreaseRadio(kind)) + 2) {
        // isHidden() tells whether the control itself is hidden. A check for visibility would also
        // pass for a control that merely sits inside a hidden parent.
        QVERIFY2(child->isHidden(), qPrintable(child->objectName()));
      }
    }
  }
  QCOMPARE(m_dlg->focusWidget(), Edit(ControlId::TemplateExpression));
  QVERIFY(Model().currentList == ListKind::Template);
  QVERIFY(Button(ControlId::TemplateAdd)->isDefault());
  for (ListKind kind : kAllKinds) {
    QVERIFY(Button(AddButton(kind))->isEnabled());
    for (ControlId id : {UpdateButton(kind), InsertButton(kind), DeleteButton(kind), DeleteAllButton(kind)}) {
      QVERIFY(!Button(id)->isEnabled());
    }
    // The middle radio of the three, one id after increase, is the direction a page starts with.
    QVERIFY(Get<QRadioButton>(static_cast<ControlId>(static_cast<int>(IncreaseRadio(kind)) + 1))->isChecked());
    // The count is blank before the first edit, which differs from the "0" shown after a list has
    // been emptied.
    QCOMPARE(Edit(CountField(kind))->text(), QString());
    QVERIFY(Edit(CountField(kind))->isReadOnly());
  }
  // Before it is opened, the box already holds the three-part orders with none chosen. Opening it
  // with block two empty changes the offer to two orders, as orderBox() checks.
  QCOMPARE(OrderBox()->count(), 3);
  QCOMPARE(OrderBox()->itemText(0), U(modeltext::kOrderTB1B2));
  QCOMPARE(OrderBox()->currentIndex(), -1);
  // The choices are ten, with 4 preselected; wholeRun() relies on the index being the number of
  // decimal places.
  QCOMPARE(Get<QComboBox>(ControlId::DecimalsBox)->currentText(), QStringLiteral("4"));
  QCOMPARE(Get<QComboBox>(ControlId::DecimalsBox)->count(), 10);
  QVERIFY(Get<QRadioButton>(ControlId::NonSymbolRadio)->isChecked());
  QVERIFY(Get<QRadioButton>(ControlId::WeightRadio)->isChecked());
  QCOMPARE(m_dlg->Progress()->Position(), 0);
  QVERIFY(m_dlg->Progress()->IsTextVisible());
  const std::array<std::string_view, 3> tabs = {modeltext::kTabTemplate, modeltext::kTabBlock1, modeltext::kTabBlock2};
  QCOMPARE(Tabs()->count(), 3);
  for (int i = 0; i < 3; ++i) QCOMPARE(Tabs()->tabText(i), U(tabs[static_cast<size_t>(i)]));
  QCOMPARE(Tabs()->currentIndex(), 0);
}

// A font without the interface's characters fails silently, as empty boxes.
void CalcDlgTest::fontCoversInterface() {
  // First collects what the interface can show, then checks each character against the dialog's
  // font. A text shown by the program but absent from this collection is not covered.
  QStringList texts;
  for (std::string_view text : uitext::kAll) texts << U(text);
  for (std::string_view text : uitext::kStateTexts) texts << U(text);
  // The texts of the model and the run are listed one by one, so a newly added constant has to be
  // entered here too before the check sees it.
  for (std::string_view text : {modeltext::kCaptionError,
                                modeltext::kCaptionWarning,
                                modeltext::kCaptionNote,
                                modeltext::kCaptionSad,
                                modeltext::kTabTemplate,
                                modeltext::kTabBlock1,
                                modeltext::kTabBlock2,
                                modeltext::kOrderTB1B2,
                                modeltext::kOrderB1TB2,
                                modeltext::kOrderB1B2T,
                                modeltext::kOrderTB1,
                                modeltext::kOrderB1T,
                                modeltext::kCodeErrorTemplate,
                                modeltext::kCodeErrorBlock1,
                                modeltext::kCodeErrorBlock2,
                                modeltext::kTooManyCharsBefore,
                                modeltext::kTooManyCharsAfter,
                                modeltext::kEmptyTemplate,
                                modeltext::kEmptyBlock1,
                                modeltext::kEmptyBlock2,
                                modeltext::kDuplicateBefore,
                                modeltext::kDuplicateAddAfter,
                                modeltext::kDuplicateUpdateAfter,
                                modeltext::kDuplicateInsertAfter,
                                modeltext::kUpdateNoSelection,
                                modeltext::kInsertNoSelection,
                                modeltext::kDeleteNoSelectionTemplate,
                                modeltext::kDeleteNoSelectionBlock1,
                                modeltext::kDeleteNoSelectionBlock2,
                                modeltext::kNothingToDelete,
                                runtext::kNoTemplate,
                                runtext::kNoBlock1,
                                runtext::kNoBlock2,
                                runtext::kTooManyTemplates,
                                runtext::kTooManyBlock1,
                                runtext::kTooManyBlock2,
                                runtext::kNoNumbers,
                                runtext::kTemplateNotNumbered,
                                runtext::kBlock1NotNumbered,
                                runtext::kBlock2NotNumbered,
                                runtext::kNoOrder,
                                runtext::kWrongOrder,
                                kNotWeighedMarker}) {
    texts << U(text);
  }
  for (const std::string& gbk : {runtext::BracketMessage("x"), runtext::BadSymbolMessage("x", "y"),
                                 runtext::TooLargeMessage("x"), TooManyCharsMessage()}) {
    texts << GbkToQString(gbk);
  }
  // The report's rules and headers, from a small run.
  CCalcModel model;
  // One template and one building block with their numbers and a two-part order are enough for a
  // complete report, so its headers and rules enter the check as they are really written.
  model.List(ListKind::Template).Append("H2O");
  model.List(ListKind::Block1).Append("NH3");
  model.combinationOrder = Gbk(modeltext::kOrderTB1);
  model.List(ListKind::Template).startNumber = "1";
  model.List(ListKind::Block1).startNumber = "1";
  CHeadlessServices services;
  // Weight and mass are run separately, so whatever wording differs between the two reports is
  // covered.
  for (ResultQuantity quantity : {ResultQuantity::Weight, ResultQuantity::Mass}) {
    model.resultQuantity = quantity;
    const std::optional<CCombinationResult> result = RunCombination(model, services);
    QVERIFY(result.has_value());
    texts << GbkToQString(WriteReport(*result).plain);
  }
  // The help pages show in the same font.
  for (const QString& page : QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")})) {
    // The page is parsed and turned back into plain text, which drops the markup and resolves
    // entities, leaving the characters a reader would see.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(ReadAll(QStringLiteral(":/help/") + page)));
    texts << document.toPlainText();
  }

  const QFontMetrics metrics(m_dlg->font());
  QString missing;
  for (const QString& text : texts) {
    // Goes by whole code points instead of UTF-16 units, so a character outside the basic plane is
    // looked up as one and not as two halves.
    for (const char32_t ch : text.toUcs4()) {
      // Skips everything up to 0x7E, the no-break space 0xA0 and the paragraph separator 0x2029,
      // which toPlainText() and the pages can contain but which need no visible glyph. A missing
      // character is noted once, however often it occurs.
      if (ch > 0x7E && ch != 0xA0 && ch != 0x2029 && !metrics.inFontUcs4(ch) &&
          !missing.contains(QString::fromUcs4(&ch, 1))) {
        missing += QString::fromUcs4(&ch, 1);
      }
    }
  }
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the dialog font: ") + missing));
}

// One row for each page, one of them with Chinese text so that the conversion to GBK and back is
// part of the path.
void CalcDlgTest::typeAndEnterAdds_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::newRow("template") << 0 << QStringLiteral("C6H12O6");
  QTest::newRow("block one, Chinese") << 1 << QStringLiteral("甘氨酸 GlyAla");
  QTest::newRow("block two") << 2 << QStringLiteral("CH3OH");
}

void CalcDlgTest::typeAndEnterAdds() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  const auto list = static_cast<ListKind>(kind);
  // The template page is shown from the start, so its tab needs no click.
  if (list != ListKind::Template) ClickTab(list);
  QLineEdit* field = Edit(ExpressionField(list));
  ClickInto(field);
  Type(field, text);
  // Return in the expression field presses the default button, which on a page is its add button.
  QTest::keyClick(field, Qt::Key_Return);

  QCOMPARE(Entries(Model().List(list)), QStringList{text});
  QVERIFY(ListMirrorsModel(list));
  QCOMPARE(SelectedRow(ListWidget(list)), 0);
  QCOMPARE(Edit(CountField(list))->text(), QStringLiteral("1"));
  // The other two lists are empty, so there is nothing to combine yet.
  QCOMPARE(Edit(ControlId::CombinationCount)->text(), QStringLiteral("0"));
  for (ControlId id : {UpdateButton(list), InsertButton(list), DeleteButton(list), DeleteAllButton(list)}) {
    QVERIFY(Button(id)->isEnabled());
  }
  QCOMPARE(m_dlg->focusWidget(), field);
  // The entry stays in the field but selected, so the next typed character replaces it and several
  // entries can follow one another without clearing.
  QCOMPARE(field->selectedText(), text);
}

// One page's buttons, each checked against the model and the list widget.
void CalcDlgTest::pageButtons_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("template") << 0;
  QTest::newRow("block one") << 1;
  QTest::newRow("block two") << 2;
}

// Works through the commands in one sequence, so each step starts from the list and selection the
// previous step left. The entry texts are chosen to tell at a glance which row was touched.
void CalcDlgTest::pageButtons() {
  QFETCH(int, kind);
  const auto list = static_cast<ListKind>(kind);
  const CEntryList& entries = Model().List(list);
  QLineEdit* field = Edit(ExpressionField(list));

  // An addition goes to the end and selects the new entry, so after A, B and C row 2 is selected.
  for (const QString& text : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
    QVERIFY(AddByHand(list, text));
  QCOMPARE(Rows(ListWidget(list)), (QStringList{"A", "B", "C"}));
  QCOMPARE(SelectedRow(ListWidget(list)), 2);

  // A click on an entry copies it into the field.
  ClickEntry(list, 1);
  QCOMPARE(ModelSelection(entries), 1);
  QCOMPARE(field->text(), QStringLiteral("B"));

  // Updating replaces the selected row in place: B in row 1 becomes the new text, and the count
  // and the selection stay.
  Retype(field, QStringLiteral("乙醇"));
  QTest::mouseClick(Button(UpdateButton(list)), Qt::LeftButton);
  QCOMPARE(Entries(entries), (QStringList{"A", "乙醇", "C"}));
  QVERIFY(ListMirrorsModel(list));
  QCOMPARE(SelectedRow(ListWidget(list)), 1);

  // Inserting puts the text before the selected entry: with row 1 selected, Y takes row 1, the
  // former entry moves to row 2, and the selection stays on row 1, now Y.
  Retype(field, QStringLiteral("Y"));
  QTest::mouseClick(Button(InsertButton(list)), Qt::LeftButton);
  QCOMPARE(Entries(entries), (QStringList{"A", "Y", "乙醇", "C"}));
  QVERIFY(ListMirrorsModel(list));
  QCOMPARE(SelectedRow(ListWidget(list)), 1);
  QCOMPARE(Edit(CountField(list))->text(), QStringLiteral("4"));

  // The keyboard in the list selects as well.
  ListWidget(list)->setFocus();
  // From row 1 the Down key moves to row 2, and the field follows in the same way as after a
  // click.
  QTest::keyClick(ListWidget(list), Qt::Key_Down);
  QCOMPARE(ModelSelection(entries), 2);
  QCOMPARE(field->text(), QStringLiteral("乙醇"));

  // Row 2 of four is deleted and row 1 becomes selected, so the selection moves to the entry
  // before the deleted one.
  QTest::mouseClick(Button(DeleteButton(list)), Qt::LeftButton);
  QCOMPARE(Entries(entries), (QStringList{"A", "Y", "C"}));
  QVERIFY(ListMirrorsModel(list));
  QCOMPARE(SelectedRow(ListWidget(list)), 1);
  QCOMPARE(Edit(CountField(list))->text(), QStringLiteral("3"));

  {
    // The answerer must exist before the click, because the click does not return until the
    // question is closed. Its own block ends its life before the later steps, so it cannot take a
    // window that belongs to them.
    CModalAnswerer asked({ConfirmDeleteAll(list, 3)});
    QTest::mouseClick(Button(DeleteAllButton(list)), Qt::LeftButton);
    QVERIFY2(asked.Clean(), qPrintable(asked.Report()));
  }
  QCOMPARE(ListWidget(list)->count(), 0);
  QCOMPARE(entries.Count(), size_t{0});
  // An emptied list shows "0", unlike the blank count of a list never edited.
  QCOMPARE(Edit(CountField(list))->text(), QStringLiteral("0"));
  for (ControlId id : {UpdateButton(list), InsertButton(list), DeleteButton(list), DeleteAllButton(list)}) {
    QVERIFY(!Button(id)->isEnabled());
  }
  QCOMPARE(m_dlg->focusWidget(), field);
  // After the last entry has gone, the focus is back in the field and the add button is the
  // default, so typing and Return work again at once.
  QVERIFY(Button(AddButton(list))->isDefault());
}

// The refusals of the page commands reach the user as boxes with the
// program's texts, and change nothing.
void CalcDlgTest::refusals_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("button");
  QTest::addColumn<bool>("withEntry");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("icon");
  // Enums and ids are stored as plain ints in the table and cast back in refusals().
  const auto row = [](const char* name, ListKind kind, ControlId button, bool withEntry, std::string_view caption,
                      std::string_view text, QMessageBox::Icon icon) {
    QTest::newRow(name) << static_cast<int>(kind) << static_cast<int>(button) << withEntry << U(caption) << U(text)
                        << static_cast<int>(icon);
  };
  using modeltext::kCaptionError;
  using modeltext::kCaptionWarning;
  row("add empty, template", ListKind::Template, ControlId::TemplateAdd, false, kCaptionWarning,
      modeltext::kEmptyTemplate, QMessageBox::Warning);
  row("add empty, block one", ListKind::Block1, ControlId::Block1Add, false, kCaptionWarning, modeltext::kEmptyBlock1,
      QMessageBox::Warning);
  row("add empty, block two", ListKind::Block2, ControlId::Block2Add, false, kCaptionWarning, modeltext::kEmptyBlock2,
      QMessageBox::Warning);
  // These rows need an entry in the list, because the update, insert and delete buttons are
  // disabled while it is empty and a click would do nothing.
  row("update without selection", ListKind::Block1, ControlId::Block1Update, true, kCaptionError,
      modeltext::kUpdateNoSelection, QMessageBox::Critical);
  row("insert without selection", ListKind::Block2, ControlId::Block2Insert, true, kCaptionError,
      modeltext::kInsertNoSelection, QMessageBox::Critical);
  row("delete without selection", ListKind::Template, ControlId::TemplateDelete, true, kCaptionWarning,
      modeltext::kDeleteNoSelectionTemplate, QMessageBox::Warning);
}

void CalcDlgTest::refusals() {
  QFETCH(int, kind);
  QFETCH(int, button);
  QFETCH(bool, withEntry);
  QFETCH(QString, caption);
  QFETCH(QString, text);
  QFETCH(int, icon);
  const auto list = static_cast<ListKind>(kind);
  if (list != ListKind::Template) ClickTab(list);
  if (withEntry) {
    // The preparation builds a list with entries but no selection, a state that arises from a
    // change of page.
    QVERIFY(AddByHand(list, QStringLiteral("NaCl")));
    // Another page's field takes the focus and with it the selection.
    ClickTab(list == ListKind::Template ? ListKind::Block1 : ListKind::Template);
    ClickTab(list);
    QCOMPARE(ModelSelection(Model().List(list)), -1);
    // The field gets a text that is neither empty nor in the list, so the missing selection is the
    // single reason left for a refusal.
    Retype(Edit(ExpressionField(list)), QStringLiteral("KCl"));
  }
  const QStringList before = Entries(Model().List(list));

  CModalAnswerer steps({ExpectBox(caption, text, static_cast<QMessageBox::Icon>(icon), kOkButton, U(uitext::kBoxOk))});
  QTest::mouseClick(Button(static_cast<ControlId>(button)), Qt::LeftButton);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
  // Compared with the entries taken just before the click, since a refused command must not have
  // changed the list halfway.
  QCOMPARE(Entries(Model().List(list)), before);
  QVERIFY(ListMirrorsModel(list));
}

// The typed "co" differs from "CO" just in case and still counts as a duplicate. Yes adds it all
// the same, no leaves the list and the field as they are, and cancel also empties the field.
void CalcDlgTest::duplicateQuestion_data() {
  QTest::addColumn<QString>("press");
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("fieldAfter");
  QTest::newRow("yes") << U(uitext::kBoxYes) << QStringList{"CO", "co"} << QStringLiteral("co");
  QTest::newRow("no") << U(uitext::kBoxNo) << QStringList{"CO"} << QStringLiteral("co");
  QTest::newRow("cancel") << U(uitext::kBoxCancel) << QStringList{"CO"} << QString();
}

void CalcDlgTest::duplicateQuestion() {
  QFETCH(QString, press);
  QFETCH(QStringList, entries);
  QFETCH(QString, fieldAfter);
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("CO")));

  // The question is put together from two fixed parts around the text as typed, so it names "co"
  // and not the existing "CO".
  const QString question = U(modeltext::kDuplicateBefore) + QStringLiteral("co") + U(modeltext::kDuplicateAddAfter);
  CModalAnswerer steps({ExpectBox(U(modeltext::kAppName), question, QMessageBox::Warning,
                                  {U(uitext::kBoxYes), U(uitext::kBoxNo), U(uitext::kBoxCancel)}, press)});
  Retype(Edit(ControlId::TemplateExpression), QStringLiteral("co"));
  QTest::keyClick(Edit(ControlId::TemplateExpression), Qt::Key_Return);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
  QCOMPARE(Entries(Model().List(ListKind::Template)), entries);
  QVERIFY(ListMirrorsModel(ListKind::Template));
  QCOMPARE(Edit(ControlId::TemplateExpression)->text(), fieldAfter);
}

// Includes a change back to the template page, so that the way out of a building block is covered
// as well as the way in.
void CalcDlgTest::tabChange_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::newRow("template to block one") << 0 << 1;
  QTest::newRow("template to block two") << 0 << 2;
  QTest::newRow("block two to template") << 2 << 0;
}

void CalcDlgTest::tabChange() {
  QFETCH(int, from);
  QFETCH(int, to);
  const auto fromKind = static_cast<ListKind>(from);
  const auto toKind = static_cast<ListKind>(to);
  QVERIFY(AddByHand(fromKind, QStringLiteral("H2O")));
  // Makes sure there is a selection to lose; without it the check at the end would pass even if
  // the change of page did nothing.
  QCOMPARE(ModelSelection(Model().List(fromKind)), 0);

  ClickTab(toKind);
  // Looks at controls of all three pages: those of the new page must be visible and those of the
  // other two hidden.
  for (ListKind kind : kAllKinds) {
    for (ControlId id : {ExpressionField(kind), StartField(kind), DeleteAllButton(kind)}) {
      QCOMPARE(m_dlg->Control(id)->isVisible(), kind == toKind);
    }
    QCOMPARE(ListWidget(kind)->isVisible(), kind == toKind);
  }
  // The change of page also moves the focus, the model's current list and the default button, so
  // Return after a tab click acts on the page now shown.
  QCOMPARE(m_dlg->focusWidget(), Edit(ExpressionField(toKind)));
  QVERIFY(Model().currentList == toKind);
  QVERIFY(Button(AddButton(toKind))->isDefault());
  // The other lists lose their selection, in the model and on screen.
  QCOMPARE(ModelSelection(Model().List(fromKind)), -1);
  QVERIFY(ListMirrorsModel(fromKind));
}

// Follows the box through block two being empty, filled and emptied again, opening it each time
// because the offer is compared once it has been opened.
void CalcDlgTest::orderBox() {
  const QStringList twoParts = {U(modeltext::kOrderTB1), U(modeltext::kOrderB1T)};
  const QStringList threeParts = {U(modeltext::kOrderTB1B2), U(modeltext::kOrderB1TB2), U(modeltext::kOrderB1B2T)};
  const auto items = [this] {
    QStringList texts;
    for (int i = 0; i < OrderBox()->count(); ++i) texts << OrderBox()->itemText(i);
    return texts;
  };

  // Building block two empty: the two-part orders.
  QVERIFY(ChooseOrder(1));
  QCOMPARE(items(), twoParts);
  QCOMPARE(OrderBox()->currentText(), twoParts[1]);

  // Opened again, the choice stays.
  ClickInto(Edit(ControlId::TemplateExpression));
  QTest::mouseClick(OrderBox(), Qt::LeftButton);
  QTRY_VERIFY(OrderBox()->view()->isVisible());
  // Escape closes the list without choosing, so what remains is the effect of opening it alone.
  QTest::keyClick(OrderBox()->view(), Qt::Key_Escape);
  QTRY_VERIFY(!OrderBox()->view()->isVisible());
  QCOMPARE(items(), twoParts);
  QCOMPARE(OrderBox()->currentText(), twoParts[1]);

  // With an entry in building block two: the three-part orders, none chosen.
  QVERIFY(AddByHand(ListKind::Block2, QStringLiteral("EtOH")));
  // With three orders on offer, row 2 is the last of them.
  QVERIFY(ChooseOrder(2));
  QCOMPARE(items(), threeParts);
  // A second entry leaves block two filled, so the offered orders stay the same and the choice has
  // to survive the next opening.
  QVERIFY(AddByHand(ListKind::Block2, QStringLiteral("MeOH")));
  QTest::mouseClick(OrderBox(), Qt::LeftButton);
  QTRY_VERIFY(OrderBox()->view()->isVisible());
  QTest::keyClick(OrderBox()->view(), Qt::Key_Escape);
  QTRY_VERIFY(!OrderBox()->view()->isVisible());
  QCOMPARE(OrderBox()->currentText(), threeParts[2]);

  // Emptied again, the three-part choice is not offered and nothing is chosen.
  {
    CModalAnswerer asked({ConfirmDeleteAll(ListKind::Block2, 2)});
    QTest::mouseClick(Button(ControlId::Block2DeleteAll), Qt::LeftButton);
    QVERIFY2(asked.Clean(), qPrintable(asked.Report()));
  }
  // The user clicks on once the question has gone and the dialog is active
  // again (the window manager's part, which the test platform leaves undone).
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  QTest::mouseClick(OrderBox(), Qt::LeftButton);
  QTRY_VERIFY(OrderBox()->view()->isVisible());
  QCOMPARE(items(), twoParts);
  // The earlier choice named block two, which is now empty, so it cannot be carried over to the
  // two-part orders.
  QCOMPARE(OrderBox()->currentIndex(), -1);
  QTest::keyClick(OrderBox()->view(), Qt::Key_Escape);
  QTRY_VERIFY(!OrderBox()->view()->isVisible());
}

// Tells radios() which field of the model a row is about; the table holds it as an int.
enum class RadioField { TemplateDirection, Block1Direction, Block2Direction, SymbolDisplay, ResultQuantity };

// The value column is what the model must hold after the click: for directions 0 is increase and 2
// is decrease. The last column is a radio of the same group that must be off afterwards.
void CalcDlgTest::radios_data() {
  QTest::addColumn<int>("radio");
  QTest::addColumn<int>("page");
  QTest::addColumn<int>("field");
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("other");
  QTest::newRow("template 增大") << 1013 << 0 << int(RadioField::TemplateDirection) << 0 << 1014;
  QTest::newRow("block one 减小") << 1019 << 1 << int(RadioField::Block1Direction) << 2 << 1018;
  QTest::newRow("block two 减小") << 1023 << 2 << int(RadioField::Block2Direction) << 2 << 1022;
  QTest::newRow("block two 增大") << 1021 << 2 << int(RadioField::Block2Direction) << 0 << 1022;
  QTest::newRow("符号") << 1041 << 0 << int(RadioField::SymbolDisplay) << 1 << 1040;
  QTest::newRow("分子质量") << 1061 << 1 << int(RadioField::ResultQuantity) << 1 << 1060;
}

void CalcDlgTest::radios() {
  QFETCH(int, radio);
  QFETCH(int, page);
  QFETCH(int, field);
  QFETCH(int, value);
  QFETCH(int, other);
  const auto kind = static_cast<ListKind>(page);
  // Reads the model anew at each call, so the same lambda gives the value before the click, after
  // it and after the later commands.
  const auto modelValue = [this, field] {
    switch (static_cast<RadioField>(field)) {
      case RadioField::TemplateDirection:
        return static_cast<int>(Model().List(ListKind::Template).direction);
      case RadioField::Block1Direction:
        return static_cast<int>(Model().List(ListKind::Block1).direction);
      case RadioField::Block2Direction:
        return static_cast<int>(Model().List(ListKind::Block2).direction);
      case RadioField::SymbolDisplay:
        return static_cast<int>(Model().symbolDisplay);
      case RadioField::ResultQuantity:
        return static_cast<int>(Model().resultQuantity);
    }
    // Reached only for a number outside the enum; -1 equals none of the expected values.
    return -1;
  };
  if (kind != ListKind::Template) ClickTab(kind);
  // The model must not hold the expected value beforehand, or the comparison after the click would
  // prove nothing.
  QVERIFY(modelValue() != value);
  ClickRadio(Get<QRadioButton>(static_cast<ControlId>(radio)));
  QVERIFY(Get<QRadioButton>(static_cast<ControlId>(radio))->isChecked());
  QCOMPARE(modelValue(), value);

  // The commands' copies of the fields keep it.
  QVERIFY(AddByHand(kind, QStringLiteral("N2")));
  // Adding and clicking an entry both pass the fields between dialog and model, which would undo
  // the choice if one side still held the old value.
  ClickEntry(kind, 0);
  QVERIFY(Get<QRadioButton>(static_cast<ControlId>(radio))->isChecked());
  QVERIFY(!Get<QRadioButton>(static_cast<ControlId>(other))->isChecked());
  QCOMPARE(modelValue(), value);
}

// The limit is seven, with a letter counting one and a Chinese character two. Four Chinese
// characters would make eight, so three are kept, which use six.
void CalcDlgTest::startNumberLimit_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");
  QTest::newRow("letters") << 0 << QStringLiteral("ABCDEFGHIJ") << QStringLiteral("ABCDEFG");
  QTest::newRow("Chinese counts two") << 1 << QStringLiteral("编号编号") << QStringLiteral("编号编");
  // A refused character does not end the input: after A, two Chinese characters and B the count is
  // 6, the next Chinese character would make 8 and is dropped, but C still fits as the seventh.
  QTest::newRow("mixed") << 2 << QStringLiteral("A编号B编C") << QStringLiteral("A编号BC");
}

void CalcDlgTest::startNumberLimit() {
  QFETCH(int, kind);
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  const auto list = static_cast<ListKind>(kind);
  if (list != ListKind::Template) ClickTab(list);
  QLineEdit* start = Edit(StartField(list));
  ClickInto(start);
  Type(start, typed);
  // Compared before any command runs, since the limit works while typing and not only when the
  // field is read.
  QCOMPARE(start->text(), kept);
  // What the field holds is what the next command reads.
  QVERIFY(AddByHand(list, QStringLiteral("O2")));
  QCOMPARE(GbkToQString(Model().List(list).startNumber), kept);
}

// A code stepped past seven characters by a stopped run comes back into the
// field whole; the next command's copy refuses it, and the user may shorten it.
void CalcDlgTest::steppedStartTooLong() {
  // Two templates are needed so that the run steps the code twice before it stops: from A999999 to
  // A1000000 and on to A1000001, which has eight characters.
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("H2O")));
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("NH3")));
  Retype(Edit(ControlId::TemplateStart), QStringLiteral("A999999"));
  ClickRadio(Get<QRadioButton>(ControlId::TemplateIncrease));
  // Xx is no known element or group, so the run stops with an error after the templates have been
  // numbered.
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("Xx3")));
  Retype(Edit(ControlId::Block1Start), QStringLiteral("1"));
  // Block two is empty, so row 0 is the two-part order with the template first.
  QVERIFY(ChooseOrder(0));

  const QString badSymbol = GbkToQString(runtext::BadSymbolMessage("Xx3", "Xx"));
  {
    // The boxes are expected in this order: first the note that block two is empty, then the error
    // about the symbol. Both come up within the single click on OK.
    CModalAnswerer run({ExpectMessage(modeltext::kCaptionNote, U(runtext::kNoBlock2), QMessageBox::Question),
                        ExpectMessage(modeltext::kCaptionError, badSymbol, QMessageBox::Critical)});
    QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
    QVERIFY2(run.Clean(), qPrintable(run.Report()));
  }
  // The stepped code is shown uncut although typing could not have produced it, because the limit
  // applies to input and not to what the program puts into the field.
  QCOMPARE(Edit(ControlId::TemplateStart)->text(), QStringLiteral("A1000001"));
  QVERIFY(PageShown(ListKind::Block1));

  CModalAnswerer add({ExpectBox(U(modeltext::kAppName), GbkToQString(TooManyCharsMessage()), QMessageBox::Warning,
                                kOkButton, U(uitext::kBoxOk))});
  // NaCl itself is acceptable. The addition is refused because the command reads the fields of the
  // other pages too, and the template's number is too long.
  Retype(Edit(ControlId::Block1Expression), QStringLiteral("NaCl"));
  QTest::mouseClick(Button(ControlId::Block1Add), Qt::LeftButton);
  QVERIFY2(add.Clean(), qPrintable(add.Report()));
  QCOMPARE(Model().List(ListKind::Block1).Count(), size_t{1});
  // The field lies on a hidden page, where no keyboard focus can go; its focus
  // handling has run all the same: Enter now starts the run.
  QVERIFY(Button(ControlId::Ok)->isDefault());
  QCOMPARE(Edit(ControlId::TemplateStart)->text(), QStringLiteral("A1000001"));

  ClickTab(ListKind::Template);
  QLineEdit* start = Edit(ControlId::TemplateStart);
  start->setFocus();
  // The cursor is put at the end without selecting, as a selected text would be replaced by the
  // next typed character.
  start->end(false);
  // With eight characters in the field a further one is refused, but Backspace works and leaves
  // seven. Seven is the limit, so the second 9 is refused as well.
  Type(start, QStringLiteral("9"));
  QCOMPARE(start->text(), QStringLiteral("A1000001"));
  QTest::keyClick(start, Qt::Key_Backspace);
  QCOMPARE(start->text(), QStringLiteral("A100000"));
  Type(start, QStringLiteral("9"));
  QCOMPARE(start->text(), QStringLiteral("A100000"));
}

// Shows that Return in a start field depends on which button is the default there, by provoking a
// refusal that differs for running and for adding.
void CalcDlgTest::enterInStartField_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("icon");
  // The template's start field makes OK the default: the run starts and stops at once.
  QTest::newRow("template start runs") << 1012 << U(modeltext::kCaptionError) << U(runtext::kNoTemplate)
                                       << int(QMessageBox::Critical);
  // The other start fields leave the default as the expression field made it.
  QTest::newRow("block one start adds") << 1016 << U(modeltext::kCaptionWarning) << U(modeltext::kEmptyBlock1)
                                        << int(QMessageBox::Warning);
}

void CalcDlgTest::enterInStartField() {
  QFETCH(int, field);
  QFETCH(QString, caption);
  QFETCH(QString, text);
  QFETCH(int, icon);
  QLineEdit* start = Edit(static_cast<ControlId>(field));
  // The dialog opens on the template page, so only the block one field needs its tab clicked
  // first.
  if (!start->isVisible()) ClickTab(ListKind::Block1);
  ClickInto(start);
  CModalAnswerer steps({ExpectBox(caption, text, static_cast<QMessageBox::Icon>(icon), kOkButton, U(uitext::kBoxOk))});
  // The lists and expression fields are empty, so whichever command Return starts is refused at
  // once, and the box tells which one it was.
  QTest::keyClick(start, Qt::Key_Return);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
}

// A run that stops leaves the button and the bar alone and shows the page and
// the field concerned.
void CalcDlgTest::runStops_data() {
  QTest::addColumn<QStringList>("templates");
  QTest::addColumn<QStringList>("block1");
  QTest::addColumn<int>("page");
  QTest::addColumn<int>("focus");
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<QStringList>("texts");
  QTest::newRow("no templates") << QStringList{} << QStringList{"NH3"} << 0 << 1006
                                << QStringList{U(modeltext::kCaptionError)} << QStringList{U(runtext::kNoTemplate)};
  QTest::newRow("no block one") << QStringList{"H2O"} << QStringList{} << 1 << 1007
                                << QStringList{U(modeltext::kCaptionWarning)} << QStringList{U(runtext::kNoBlock1)};
  // Block two is empty here, so two notes come before the box that stops the run. The page
  // expected at the end is block two's, while the focus is expected on control 1028.
  QTest::newRow("no order") << QStringList{"H2O"} << QStringList{"NH3"} << 2 << 1028
                            << QStringList{U(modeltext::kCaptionNote), U(modeltext::kCaptionNote),
                                           U(modeltext::kCaptionWarning)}
                            << QStringList{U(runtext::kNoBlock2), U(runtext::kNoNumbers), U(runtext::kNoOrder)};
}

void CalcDlgTest::runStops() {
  QFETCH(QStringList, templates);
  QFETCH(QStringList, block1);
  QFETCH(int, page);
  QFETCH(int, focus);
  QFETCH(QStringList, captions);
  QFETCH(QStringList, texts);
  for (const QString& text : templates) QVERIFY(AddByHand(ListKind::Template, text));
  for (const QString& text : block1) QVERIFY(AddByHand(ListKind::Block1, text));
  // A value the dialog would not set by itself. If the stopped run had touched the bar, the
  // position would not still be 7 at the end.
  m_dlg->Progress()->SetPosition(7);

  std::vector<ModalStep> boxes;
  for (int i = 0; i < texts.size(); ++i) {
    // The icon follows from the caption: notes come with the question icon, and both errors and
    // warnings of a run with the critical one. The latter differs from the warnings of the page
    // commands.
    const bool note = captions[i] == U(modeltext::kCaptionNote);
    boxes.push_back(ExpectBox(captions[i], texts[i], note ? QMessageBox::Question : QMessageBox::Critical, kOkButton,
                              U(uitext::kBoxOk)));
  }
  CModalAnswerer steps(std::move(boxes));
  QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
  QVERIFY(PageShown(static_cast<ListKind>(page)));
  QCOMPARE(m_dlg->focusWidget(), m_dlg->Control(static_cast<ControlId>(focus)));
  QVERIFY(Button(ControlId::Ok)->isEnabled());
  QCOMPARE(m_dlg->Progress()->Position(), 7);
  // The upper end would have become the number of combinations if the run had begun to calculate.
  QCOMPARE(m_dlg->Progress()->Upper(), 100);
}

// From the main dialog to the result dialog and back: a numbered three-part
// run that asks nothing before the report; both entries of building block two
// are numbered 1, so a note tells of the repeated numbers first.
void CalcDlgTest::wholeRun() {
  // Three templates, two first blocks and two second blocks give 3 × 2 × 2 = 12 combinations, the
  // number the count field, the bar and the last report row must agree on.
  const QStringList templates = {"GlyAla", "C6H12O6", "CH3COOH"};
  const QStringList block1 = {"NH3", "CH3OH"};
  const QStringList block2 = {"EtOH", "H2O"};
  for (const QString& text : templates) QVERIFY(AddByHand(ListKind::Template, text));
  for (const QString& text : block1) QVERIFY(AddByHand(ListKind::Block1, text));
  // Starting at b and increasing, the two entries of block one are numbered b and c.
  Retype(Edit(ControlId::Block1Start), QStringLiteral("b"));
  ClickRadio(Get<QRadioButton>(ControlId::Block1Increase));
  for (const QString& text : block2) QVERIFY(AddByHand(ListKind::Block2, text));
  // The direction of block two is left at unchanged, so both its entries get the number 1, which
  // causes the repeated codes reported later.
  Retype(Edit(ControlId::Block2Start), QStringLiteral("1"));
  QCOMPARE(Edit(ControlId::CombinationCount)->text(), QStringLiteral("12"));
  ClickTab(ListKind::Template);
  // Starting at 10 and decreasing, the three templates are numbered 10, 9 and 8.
  Retype(Edit(ControlId::TemplateStart), QStringLiteral("10"));
  ClickRadio(Get<QRadioButton>(ControlId::TemplateDecrease));
  ClickRadio(Get<QRadioButton>(ControlId::MassRadio));
  ClickRadio(Get<QRadioButton>(ControlId::SymbolRadio));
  // With block two filled the box offers three orders, and row 1 puts block one first, the
  // template second and block two last.
  QVERIFY(ChooseOrder(1));
  QComboBox* decimals = Get<QComboBox>(ControlId::DecimalsBox);
  // Index 2 stands for two decimal places, as the expected model below sets.
  decimals->setCurrentIndex(2);

  // The report the dialog should show: the same lists and options run without a window.
  CCalcModel expectedModel;
  // A model of its own is filled directly, so the expected report does not depend on how the
  // dialog passes its fields on.
  for (const QString& text : templates) expectedModel.List(ListKind::Template).Append(QStringToGbk(text));
  for (const QString& text : block1) expectedModel.List(ListKind::Block1).Append(QStringToGbk(text));
  for (const QString& text : block2) expectedModel.List(ListKind::Block2).Append(QStringToGbk(text));
  expectedModel.List(ListKind::Template).startNumber = "10";
  expectedModel.List(ListKind::Template).direction = NumberingDirection::Decrease;
  expectedModel.List(ListKind::Block1).startNumber = "b";
  expectedModel.List(ListKind::Block1).direction = NumberingDirection::Increase;
  expectedModel.List(ListKind::Block2).startNumber = "1";
  expectedModel.combinationOrder = Gbk(modeltext::kOrderB1TB2);
  expectedModel.resultQuantity = ResultQuantity::Mass;
  expectedModel.symbolDisplay = SymbolDisplay::Symbol;
  expectedModel.decimalPlaces = 2;
  // The same run without a window tells nothing either: the dialog's run below
  // shows the result dialog and no box.
  test::CRecordingServices services;
  const std::optional<CCombinationResult> expectedResult = RunCombination(expectedModel, services);
  QVERIFY(expectedResult.has_value());
  QVERIFY(services.messages.empty() && services.questions.empty());
  const std::string expectedPlain = WriteReport(*expectedResult).plain;
  // The first and the last row: block one outermost, numbered by code, templates counting down.
  QVERIFY(expectedPlain.find(Gbk("  1    b+10+1—>b101")) != std::string::npos);
  QVERIFY(expectedPlain.find(Gbk(" 12    c+8+1—>c81")) != std::string::npos);

  // The bar moves while the run holds the thread: each repaint notes the position.
  CCaptionProgressCtrl* bar = m_dlg->Progress();
  QList<int> paintedPositions;
  // Watches the bar's paint events and notes the position at each. The filter returns false, so
  // the bar still paints itself.
  struct PaintSpy : QObject {
    QList<int>* positions = nullptr;
    CCaptionProgressCtrl* bar = nullptr;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) positions->append(bar->Position());
      return false;
    }
  } spy;
  spy.positions = &paintedPositions;
  spy.bar = bar;
  bar->installEventFilter(&spy);

  // These are filled in while the result dialog is open, because the button and the bar are reset
  // once it has closed. They start at values that fail the later checks if the step never runs.
  bool okDisabledDuringResult = false;
  int positionDuringResult = -1;
  int upperDuringResult = -1;
  QIcon resultIcon;
  // Block two doubles each of the 2 × 3 codes made by the other two lists, so 6 codes occur twice.
  // Rows 1 and 2 are the first such pair, both numbered b101.
  CModalAnswerer steps(
      {ExpectMessage(modeltext::kCaptionNote,
                     U("有6个组合分子编号重复出现，例如第1行（b+10+1）与第2行（b+10+1）的编号都是“b101”。"),
                     QMessageBox::Information),
       CloseResult([&](CResultDlg* dialog, QStringList& failures) {
         // Compares the whole report byte by byte in GBK with the one from the run without a
         // window, and prints the shown report when they differ.
         if (dialog->View()->Text().Bytes() != expectedPlain) {
           failures << QStringLiteral("the result dialog shows another report:\n") +
                           GbkToQString(dialog->View()->Text().Bytes());
         }
         okDisabledDuringResult = !Button(ControlId::Ok)->isEnabled();
         positionDuringResult = bar->Position();
         upperDuringResult = bar->Upper();
         resultIcon = dialog->windowIcon();
       })});
  QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
  // The recording ends with the run, so later repaints of the bar do not add to the positions.
  bar->removeEventFilter(&spy);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));

  QVERIFY(okDisabledDuringResult);
  // At the end of the run the bar stands at 12 of 12 and stays there while the result is shown.
  QCOMPARE(positionDuringResult, 12);
  QCOMPARE(upperDuringResult, 12);
  QVERIFY(!resultIcon.isNull());
  QStringList painted;
  for (int position : paintedPositions) painted << QString::number(position);
  // Asks for the final position and at least one strictly between 0 and 12. The exact steps are
  // left open, since repaints may be merged.
  QVERIFY2(paintedPositions.contains(12) && std::any_of(paintedPositions.begin(), paintedPositions.end(),
                                                        [](int position) { return position > 0 && position < 12; }),
           qPrintable(QStringLiteral("painted at ") + painted.join(',')));

  QVERIFY(Button(ControlId::Ok)->isEnabled());
  // After the result closes, the position goes back to 0 but the upper end keeps the 12 of this
  // run.
  QCOMPARE(bar->Position(), 0);
  QCOMPARE(bar->Upper(), 12);
  QVERIFY(bar->IsTextVisible());
  QCOMPARE(m_dlg->focusWidget(), Button(ControlId::Ok));
}

// The order box keeps its choice when the run's note moves the focus there,
// so a second run goes through like the first.
void CalcDlgTest::secondRunKeepsChosenOrder() {
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("H2O")));
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("NH3")));
  QVERIFY(AddByHand(ListKind::Block2, QStringLiteral("CO2")));
  QVERIFY(ChooseOrder(0));
  // Nothing is changed between the two rounds, so the same boxes must appear twice; a lost order
  // would bring up another box in the second round.
  for (int run = 0; run < 2; ++run) {
    CModalAnswerer steps({ExpectMessage(modeltext::kCaptionNote, U(runtext::kNoNumbers), QMessageBox::Question),
                          CloseResult([](CResultDlg* dialog, QStringList& failures) {
                            // A report with a single product has five lines, so this also shows
                            // that the run produced exactly one combination.
                            if (dialog->View()->LineCount() != 5) failures << QStringLiteral("not one row");
                          })});
    QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
    QVERIFY2(steps.Clean(), qPrintable(QStringLiteral("run %1: ").arg(run + 1) + steps.Report()));
    QCOMPARE(OrderBox()->currentText(), U(modeltext::kOrderTB1B2));
  }
}

// A run whose products no closed-shell molecule can have tells so before the
// result shows (a group written as a fragment: NH2 for an amine).
void CalcDlgTest::unsoundProductsNoted() {
  // Acetic acid is C2H4O2; with NH2 added and the water of the bond removed it becomes C2H4ON. Its
  // four hydrogens and one nitrogen make five, an odd sum, which is what the note objects to.
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("CH3COOH")));
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("NH2")));
  // Block two is empty, so row 0 is the template followed by block one.
  QVERIFY(ChooseOrder(0));
  const QString note =
      U("有1个组合分子的分子式不可能属于闭壳层分子（氢、卤素、氮、磷、硼和碱金属的原子数之和为奇数），例如第1行的 "
        "C2H4ON。端基请按它所来自的整分子书写，成键时脱去的水才会得到正确的分子式：N-乙酰基写作乙酸，如 "
        "CH3COOHGly（C4H7NO3），而不是 AcGly（C4H6NO2）。");
  // Built beforehand so that the step below can take a picture first and then pass the box on to
  // the usual check. That step refers to it by reference, and both live until the test ends.
  const ModalStep expectNote = ExpectMessage(modeltext::kCaptionNote, note, QMessageBox::Information);
  CModalAnswerer steps({ExpectMessage(modeltext::kCaptionNote, U(runtext::kNoBlock2), QMessageBox::Question),
                        ExpectMessage(modeltext::kCaptionNote, U(runtext::kNoNumbers), QMessageBox::Question),
                        [&](CModalAnswerer& answerer, QWidget* box) {
                          // Saves a picture only when the environment variable names a folder. It
                          // is taken before the check, because the check closes the box.
                          if (const QByteArray shots = qgetenv("COMBICALC_SCREENSHOTS"); !shots.isEmpty()) {
                            box->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/unsound-note.png"));
                          }
                          expectNote(answerer, box);
                        },
                        CloseResult([](CResultDlg* dialog, QStringList& failures) {
                          if (dialog->View()->LineCount() != 5) failures << QStringLiteral("not one row");
                        })});
  QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
}

void CalcDlgTest::importExportRoundTrip() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The Chinese file name makes sure that names outside ASCII pass through the dialog to the file
  // and back.
  const QString path = dir.filePath(QStringLiteral("模板.txt"));
  for (const QString& text : {QStringLiteral("C6H12O6"), QStringLiteral("甲烷 CH4"), QStringLiteral("GlyAla")}) {
    QVERIFY(AddByHand(ListKind::Template, text));
  }

  {
    CModalAnswerer exportSteps({ChooseFile(path)});
    QTest::mouseClick(Button(ControlId::Export), Qt::LeftButton);
    QVERIFY2(exportSteps.Clean(), qPrintable(exportSteps.Report()));
  }
  // The exported file is GBK with one entry per line, and each line ends in CR LF, the last one
  // included.
  QCOMPARE(ReadAll(path), QByteArray::fromStdString("C6H12O6\r\n" + Gbk("甲烷 CH4") + "\r\nGlyAla\r\n"));

  // Into building block two, which the tab change made the current list.
  ClickTab(ListKind::Block2);
  {
    CModalAnswerer importSteps({ChooseFile(path)});
    QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
    QVERIFY2(importSteps.Clean(), qPrintable(importSteps.Report()));
  }
  // The template list still holds the entries as typed, so it serves as the expected result of
  // reading the file back.
  QCOMPARE(Entries(Model().List(ListKind::Block2)), Entries(Model().List(ListKind::Template)));
  QVERIFY(ListMirrorsModel(ListKind::Block2));
  QCOMPARE(Edit(ControlId::Block2Count)->text(), QStringLiteral("3"));
  // Block one is still empty, so even with three templates and three second blocks there are no
  // combinations.
  QCOMPARE(Edit(ControlId::CombinationCount)->text(), QStringLiteral("0"));

  // A line already in the list asks; cancel stops the import.
  CModalAnswerer again(
      {ChooseFile(path),
       ExpectBox(U(modeltext::kAppName),
                 U(modeltext::kDuplicateBefore) + QStringLiteral("C6H12O6") + U(modeltext::kDuplicateAddAfter),
                 QMessageBox::Warning, {U(uitext::kBoxYes), U(uitext::kBoxNo), U(uitext::kBoxCancel)},
                 U(uitext::kBoxCancel))});
  QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
  QVERIFY2(again.Clean(), qPrintable(again.Report()));
  // The first line of the file is already a duplicate, so cancelling there ends the import before
  // anything is added.
  QCOMPARE(Model().List(ListKind::Block2).Count(), size_t{3});
}

// A file that cannot be read or written is named with the reason; the
// command ends and every list stays.
void CalcDlgTest::fileErrors_data() {
  // The error column holds the errno value whose reason the box must give; the setup names the
  // branch in fileErrors() that brings it about.
  QTest::addColumn<bool>("import");
  QTest::addColumn<QString>("setup");
  QTest::addColumn<int>("error");
  QTest::newRow("import of a missing file") << true << QStringLiteral("missing") << ENOENT;
  QTest::newRow("import of a folder") << true << QStringLiteral("folder") << EISDIR;
  // Relies on permission bits being enforced for the process that runs the tests, which they are
  // not for root.
  QTest::newRow("export into a read-only file") << false << QStringLiteral("read-only") << EACCES;
  QTest::newRow("export into a removed folder") << false << QStringLiteral("removed folder") << ENOENT;
}

void CalcDlgTest::fileErrors() {
  QFETCH(bool, import);
  QFETCH(QString, setup);
  QFETCH(int, error);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("NaCl")));
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("KCl")));
  ClickTab(ListKind::Template);
  // Two entries taken as they stand before the command, because a failed import or export must not
  // have altered the list.
  const QStringList before = Entries(Model().List(ListKind::Template));

  QString path = dir.filePath(QStringLiteral("list.txt"));
  // The content of the existing file, compared at the end to see that a failed export left it
  // whole.
  const QByteArray oldBytes("old\r\n");
  std::vector<ModalStep> steps;
  if (setup == QLatin1String("missing")) {
    steps.push_back(ChooseFile(path));
  } else if (setup == QLatin1String("folder")) {
    // The folder vanishes and a folder of the same name takes its place once chosen.
    QVERIFY(WriteAll(path, oldBytes));
    // The swap has to wait until the name is accepted: the file dialog would step into an existing
    // folder instead of returning it as the chosen name.
    steps.push_back(ChooseFile(path, [path] {
      QFile::remove(path);
      QDir().mkdir(path);
    }));
  } else if (setup == QLatin1String("read-only")) {
    QVERIFY(WriteAll(path, oldBytes));
    // Read permission stays for everyone and write permission is taken away, so the export fails
    // while the test can still read the file back.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    steps.push_back(ChooseFile(path));
    // The dialog's question about replacing comes up first; the refusal to write follows as the
    // program's own box.
    steps.push_back(ConfirmReplace());
  } else {
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(folder));
    // The path is changed before the message is built below, so the box is expected to name the
    // file in the removed folder.
    path = folder + QStringLiteral("/list.txt");
    steps.push_back(ChooseFile(path, [folder] { QDir(folder).removeRecursively(); }));
  }
  // The message has two places: the path with the separators of the platform, and the reason for
  // the errno value in Chinese.
  const QString message =
      U(import ? uitext::kCannotRead : uitext::kCannotWrite).arg(QDir::toNativeSeparators(path), ErrnoText(error));
  steps.push_back(ExpectMessage(modeltext::kCaptionError, message, QMessageBox::Critical));

  CModalAnswerer answers(std::move(steps));
  QTest::mouseClick(Button(import ? ControlId::Import : ControlId::Export), Qt::LeftButton);
  QVERIFY2(answers.Clean(), qPrintable(answers.Report()));
  QVERIFY(m_dlg->isVisible());
  QCOMPARE(Entries(Model().List(ListKind::Template)), before);
  QVERIFY(ListMirrorsModel(ListKind::Template));
  if (setup == QLatin1String("read-only")) {
    // The old content is intact, and the folder holds no second file, so a failed export leaves no
    // partial or temporary file in plain sight.
    QCOMPARE(ReadAll(path), oldBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.txt")});
  }
}

// Chooses which function messageBoxes() calls and with which set of buttons.
enum class BoxKind { Message, AskYesNo, AskYesNoCancel };

void CalcDlgTest::messageBoxes_data() {
  QTest::addColumn<int>("kind");
  // A value of MessageIcon for plain messages, and -1 for questions, where the test expects the
  // warning icon. Likewise the answer is -1 for messages, which return none.
  QTest::addColumn<int>("icon");
  QTest::addColumn<QStringList>("buttons");
  QTest::addColumn<QString>("press");  // empty: Escape
  QTest::addColumn<int>("answer");
  const QString yes = U(uitext::kBoxYes);
  const QString no = U(uitext::kBoxNo);
  const QString cancel = U(uitext::kBoxCancel);
  const int message = int(BoxKind::Message);
  QTest::newRow("error") << message << int(MessageIcon::Error) << kOkButton << U(uitext::kBoxOk) << -1;
  QTest::newRow("warning") << message << int(MessageIcon::Warning) << kOkButton << U(uitext::kBoxOk) << -1;
  QTest::newRow("question, escape") << message << int(MessageIcon::Question) << kOkButton << QString() << -1;
  QTest::newRow("information") << message << int(MessageIcon::Information) << kOkButton << U(uitext::kBoxOk) << -1;
  const int yesNo = int(BoxKind::AskYesNo);
  const int yesNoCancel = int(BoxKind::AskYesNoCancel);
  QTest::newRow("yes/no: yes") << yesNo << -1 << QStringList{yes, no} << yes << int(AskAnswer::Yes);
  QTest::newRow("yes/no: no") << yesNo << -1 << QStringList{yes, no} << no << int(AskAnswer::No);
  // Escape counts as no when there are two buttons and as cancel when there are three, so closing
  // a question by keyboard never agrees to it.
  QTest::newRow("yes/no: escape") << yesNo << -1 << QStringList{yes, no} << QString() << int(AskAnswer::No);
  QTest::newRow("yes/no/cancel: yes") << yesNoCancel << -1 << QStringList{yes, no, cancel} << yes
                                      << int(AskAnswer::Yes);
  QTest::newRow("yes/no/cancel: cancel") << yesNoCancel << -1 << QStringList{yes, no, cancel} << cancel
                                         << int(AskAnswer::Cancel);
  QTest::newRow("yes/no/cancel: escape") << yesNoCancel << -1 << QStringList{yes, no, cancel} << QString()
                                         << int(AskAnswer::Cancel);
}

void CalcDlgTest::messageBoxes() {
  QFETCH(int, kind);
  QFETCH(int, icon);
  QFETCH(QStringList, buttons);
  QFETCH(QString, press);
  QFETCH(int, answer);
  const QString text = QStringLiteral("分子表达式“X”");
  QMessageBox::Icon expectedIcon = QMessageBox::Warning;
  if (kind == int(BoxKind::Message)) {
    // Looked up with the number of the MessageIcon, so the order must be error, warning, question,
    // information.
    constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Question,
                                            QMessageBox::Information};
    expectedIcon = kIcons[icon];
  }
  const QString caption = kind == int(BoxKind::Message) ? QStringLiteral("警告") : QStringLiteral("combicalc");
  QString seenDefault;
  CModalAnswerer steps({Noting([&](QWidget* window, QStringList& failures) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr) {
      failures << QStringLiteral("no box");
      window->close();
      return;
    }
    // Includes the font, which must be that of the dialog and not the default font of a message
    // box.
    if (box->windowTitle() != caption || box->text() != text || box->icon() != expectedIcon ||
        ButtonTexts(box) != Sorted(buttons) || box->font() != m_dlg->font()) {
      failures << QStringLiteral("box %1 \"%2\" %3 [%4]")
                      .arg(box->windowTitle(), box->text())
                      .arg(box->icon())
                      .arg(ButtonTexts(box).join(','));
    }
    // Read before the box is answered, while the button still exists. Plain messages may have
    // none, and their default is not checked.
    if (box->defaultButton() != nullptr) seenDefault = box->defaultButton()->text();
    if (press.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == press) button->click();
    }
  })});
  if (kind == int(BoxKind::Message)) {
    // Both calls block until the step above has answered the box, so the results can be compared
    // right after them.
    ShowMessageBox(m_dlg.get(), text, caption, static_cast<MessageIcon>(icon));
  } else {
    const AskAnswer got = AskQuestionBox(m_dlg.get(), text, caption,
                                         kind == int(BoxKind::AskYesNo) ? AskButtons::YesNo : AskButtons::YesNoCancel);
    QCOMPARE(static_cast<int>(got), answer);
    // Return would choose yes in both kinds of question, even though Escape chooses no or cancel.
    QCOMPARE(seenDefault, U(uitext::kBoxYes));
  }
  QVERIFY2(steps.Clean(), qPrintable(steps.Report()));
}

void CalcDlgTest::help() {
  // The help window is not created before it is first asked for.
  QVERIFY(m_dlg->HelpWindow() == nullptr);
  QTest::mouseClick(Button(ControlId::Help), Qt::LeftButton);
  CHelpWindow* help = m_dlg->HelpWindow();
  QVERIFY(help != nullptr);
  QVERIFY(help->isVisible());
  QVERIFY(help->isWindow());
  QCOMPARE(help->Browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
  QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("帮助目录")));

  // Every link of every page leads to a page of the help.
  const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
  const QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
  // Guards the loop below: with an empty resource folder it would check nothing and still pass.
  QVERIFY(pages.size() >= 7);
  for (const QString& page : pages) {
    const QString html = QString::fromUtf8(ReadAll(QStringLiteral(":/help/") + page));
    for (auto match = link.globalMatch(html); match.hasNext();) {
      const QString target = match.next().captured(1);
      // The target must exist inside the help's resources, so a link to anything outside them
      // counts as an error too.
      QVERIFY2(QFile::exists(QStringLiteral(":/help/") + target), qPrintable(page + QStringLiteral(" -> ") + target));
    }
  }

  // F1 opens the main dialog's topic.
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  QTest::keyClick(m_dlg.get(), Qt::Key_F1);
  // Waits for the page instead of comparing at once. The same window is used again, so the pointer
  // from above stays in use.
  QTRY_COMPARE(help->Browser()->source(), QUrl(QStringLiteral("qrc:/help/maindialog.html")));
  QVERIFY(help->Browser()->toPlainText().contains(U(uitext::kImport)));

  // The help closes with the program.
  QTest::mouseClick(Button(ControlId::Close), Qt::LeftButton);
  QVERIFY(!help->isVisible());
}

void CalcDlgTest::closeAsksNothing_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("close button") << false;
  QTest::newRow("escape") << true;
}

void CalcDlgTest::closeAsksNothing() {
  QFETCH(bool, escape);
  // With entries in two lists there is something a program might ask to save, so the absence of a
  // question means something.
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("H2O")));
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("NH3")));
  QSignalSpy rejected(m_dlg.get(), &QDialog::rejected);
  // An answerer without steps, as no box is expected.
  CModalAnswerer none;
  if (escape) {
    // Escape is pressed inside an edit field, where the user's focus usually is, and must still
    // reach the dialog.
    QTest::keyClick(Edit(ControlId::Block1Expression), Qt::Key_Escape);
  } else {
    QTest::mouseClick(Button(ControlId::Close), Qt::LeftButton);
  }
  // Exactly one signal: closing must not run the rejection twice.
  QCOMPARE(rejected.count(), 1);
  QVERIFY(!m_dlg->isVisible());
  QVERIFY2(none.Clean(), qPrintable(none.Report()));
}

// Lists put back from the last session work as typed ones: the buttons are
// on where a list has entries, and each command acts on the clicked entry.
void CalcDlgTest::restoredListsFollowTheButtons_data() {
  QTest::addColumn<int>("button");  // on the Block1 page, after a click on its second entry
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<int>("selected");
  // The click selects C2H7N in row 1 and the field then gets X. Update replaces that row, insert
  // puts X before it, and delete moves the selection up to row 0.
  QTest::newRow("更新") << int(ControlId::Block1Update) << QStringList{"NH3", "X", "CH5N"} << 1;
  QTest::newRow("插入") << int(ControlId::Block1Insert) << QStringList{"NH3", "X", "C2H7N", "CH5N"} << 1;
  QTest::newRow("删除") << int(ControlId::Block1Delete) << QStringList{"NH3", "CH5N"} << 0;
  QTest::newRow("全删") << int(ControlId::Block1DeleteAll) << QStringList{} << -1;
}

void CalcDlgTest::restoredListsFollowTheButtons() {
  QFETCH(int, button);
  QFETCH(QStringList, entries);
  QFETCH(int, selected);
  // Something typed before the state arrives is no step to take back afterwards.
  QVERIFY(AddByHand(ListKind::Block2, QStringLiteral("CO")));
  CDialogState state;
  // Block two gets no entries in the state, so the CO typed above must vanish with its enabled
  // buttons, and the undo history must no longer reach back to it.
  state.lists[0].entries = {"H2O"};
  state.lists[1].entries = {"NH3", "C2H7N", "CH5N"};
  m_dlg->ApplyState(state);
  for (ListKind kind : kAllKinds) {
    for (ControlId id : {UpdateButton(kind), InsertButton(kind), DeleteButton(kind), DeleteAllButton(kind)}) {
      // The buttons are right on all pages at once, including those not shown when the state
      // arrives.
      QCOMPARE(Button(id)->isEnabled(), kind != ListKind::Block2);
    }
  }
  QVERIFY(!m_dlg->Undo().Stack().canUndo());

  ClickTab(ListKind::Block1);
  ClickEntry(ListKind::Block1, 1);
  Retype(Edit(ControlId::Block1Expression), QStringLiteral("X"));
  // Only deleting all three entries brings up a question. The other commands get an empty list of
  // steps, as they should open no box.
  CModalAnswerer answers(button == int(ControlId::Block1DeleteAll)
                             ? std::vector<ModalStep>{ConfirmDeleteAll(ListKind::Block1, 3)}
                             : std::vector<ModalStep>{});
  QTest::mouseClick(Button(static_cast<ControlId>(button)), Qt::LeftButton);
  QVERIFY2(answers.Clean(), qPrintable(answers.Report()));
  QCOMPARE(Entries(Model().List(ListKind::Block1)), entries);
  QCOMPARE(ModelSelection(Model().List(ListKind::Block1)), selected);
  QVERIFY(ListMirrorsModel(ListKind::Block1));
  // The delete button remains enabled exactly as long as the command left something in the list.
  QCOMPARE(Button(ControlId::Block1Delete)->isEnabled(), !entries.isEmpty());
}

// Every edit of a list is taken back by 撤销 and made again by 重做, whichever
// way they are given: the lists, selections, counts and buttons are exactly
// as before and after the edit.
void CalcDlgTest::undoAndRedo_data() {
  // The columns are the list edited, the edit, the way undo is given, and the step's name as it
  // must appear behind the undo and redo commands.
  QTest::addColumn<int>("list");
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("how");  // keys, buttons or menu
  QTest::addColumn<QString>("step");
  const auto step = [](std::string_view format, const QString& what) { return U(format).arg(what); };
  // One edit is tried with all three ways of giving the commands; the remaining edits use one way
  // each, since the way does not depend on the edit.
  for (const QString& how : {QStringLiteral("keys"), QStringLiteral("buttons"), QStringLiteral("menu")}) {
    QTest::addRow("添加, %s", qPrintable(how)) << 0 << QStringLiteral("add") << how << step(uitext::kStepAdd, "D");
  }
  QTest::newRow("添加 to an empty list") << 2 << QStringLiteral("add") << QStringLiteral("keys")
                                         << step(uitext::kStepAdd, "D");
  QTest::newRow("更新") << 0 << QStringLiteral("update") << QStringLiteral("keys") << step(uitext::kStepUpdate, "X");
  QTest::newRow("插入") << 1 << QStringLiteral("insert") << QStringLiteral("buttons") << step(uitext::kStepInsert, "X");
  QTest::newRow("删除") << 0 << QStringLiteral("delete") << QStringLiteral("keys") << step(uitext::kStepDelete, "B");
  QTest::newRow("删除 of the only entry")
      << 1 << QStringLiteral("delete") << QStringLiteral("keys") << step(uitext::kStepDelete, "N");
  // Steps that concern several entries are named by a number instead of a text: three deleted, or
  // the two lines of the imported file.
  QTest::newRow("全删") << 0 << QStringLiteral("delete all") << QStringLiteral("keys")
                        << U(uitext::kStepDeleteAll).arg(3);
  QTest::newRow("注入") << 0 << QStringLiteral("import") << QStringLiteral("keys") << U(uitext::kStepImport).arg(2);
  QTest::newRow("注入 into an empty list")
      << 2 << QStringLiteral("import") << QStringLiteral("buttons") << U(uitext::kStepImport).arg(2);
  QTest::newRow("a dropped file") << 0 << QStringLiteral("drop") << QStringLiteral("keys")
                                  << U(uitext::kStepImport).arg(2);
}

void CalcDlgTest::undoAndRedo() {
  QFETCH(int, list);
  QFETCH(QString, edit);
  QFETCH(QString, how);
  QFETCH(QString, step);
  const auto kind = static_cast<ListKind>(list);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("more.txt"));
  QVERIFY(WriteAll(file, "E\r\nF\r\n"));
  // The starting lists are A, B and C for the template, N for block one and nothing for block two,
  // so the rows can cover long, single-entry and empty lists.
  for (const char* text : {"A", "B", "C"}) QVERIFY(AddByHand(ListKind::Template, QString::fromLatin1(text)));
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("N")));
  ClickTab(kind);
  if (edit == QLatin1String("update") || edit == QLatin1String("insert") || edit == QLatin1String("delete")) {
    // Selects the entry the step will name: N, the only one in block one, or B in row 1 of the
    // template list.
    ClickEntry(kind, kind == ListKind::Block1 ? 0 : 1);
  }
  // Taken after the selection is made, because undo must bring back the selection as well. The
  // text in the expression field is not part of the snapshot.
  const Shown before = ShownLists();
  QLineEdit* field = Edit(ExpressionField(kind));

  if (edit == QLatin1String("add")) {
    Retype(field, QStringLiteral("D"));
    QTest::mouseClick(Button(AddButton(kind)), Qt::LeftButton);
  } else if (edit == QLatin1String("update") || edit == QLatin1String("insert")) {
    Retype(field, QStringLiteral("X"));
    QTest::mouseClick(Button(edit == QLatin1String("update") ? UpdateButton(kind) : InsertButton(kind)),
                      Qt::LeftButton);
  } else if (edit == QLatin1String("delete")) {
    QTest::mouseClick(Button(DeleteButton(kind)), Qt::LeftButton);
  } else if (edit == QLatin1String("delete all")) {
    CModalAnswerer asked({ConfirmDeleteAll(kind, 3)});
    QTest::mouseClick(Button(DeleteAllButton(kind)), Qt::LeftButton);
    QVERIFY2(asked.Clean(), qPrintable(asked.Report()));
  } else if (edit == QLatin1String("import")) {
    CModalAnswerer chosen({ChooseFile(file)});
    QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
    QVERIFY2(chosen.Clean(), qPrintable(chosen.Report()));
  } else {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QWidget* viewport = ListWidget(kind)->viewport();
    // A drop is simulated by sending the enter event and then the drop to the viewport, as the
    // lists receive them there. The data object must outlive both events.
    QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(viewport->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Waited for, because the import need not be finished when the drop event returns. Three
    // entries and the file's two lines make five.
    QTRY_COMPARE(Model().List(kind).Count(), size_t{5});
  }
  // A closed question leaves the window inactive on the test platform, and the keys below go to
  // the focused widget of the active window.
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  const Shown after = ShownLists();
  // Makes sure the edit changed something, or undo and redo would pass by doing nothing.
  QVERIFY2(after.entries != before.entries, qPrintable(Describe(after.entries)));
  QAction* undo = m_dlg->Undo().UndoAction();
  QAction* redo = m_dlg->Undo().RedoAction();
  QCOMPARE(undo->text(), U(uitext::kUndo) + QLatin1Char(' ') + step);
  QVERIFY(undo->isEnabled());
  QVERIFY(!redo->isEnabled());

  // Taken back from another page, as a user may well be on one.
  const ListKind elsewhere = kind == ListKind::Template ? ListKind::Block2 : ListKind::Template;
  ClickTab(elsewhere);
  // Gives one undo or redo in the way the row asks for. The checks inside return from the lambda
  // alone, so after a failure here the test function itself still goes on.
  const auto give = [&](bool back) {
    if (how == QLatin1String("keys")) {
      // Sent to whatever has the focus, so the shortcut has to work from any page and not just in
      // the list that was edited.
      QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    } else if (how == QLatin1String("buttons")) {
      auto* button = m_dlg->findChild<QToolButton*>(back ? QStringLiteral("undo") : QStringLiteral("redo"));
      QVERIFY(button != nullptr && button->isVisible() && button->isEnabled());
      QCOMPARE(button->text(), U(back ? uitext::kUndo : uitext::kRedo));
      // The tooltip carries the full name with the step, which the button's own text leaves out,
      // followed by the key.
      QCOMPARE(button->toolTip(),
               (back ? undo : redo)->text() + (back ? QStringLiteral(" (Ctrl+Z)") : QStringLiteral(" (Ctrl+Y)")));
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      // The list's context menu holds both commands, named with their step
      // and keys; a click on one gives it.
      QAction* wanted = back ? undo : redo;
      // Taken before the menu opens, because giving the command changes the names of both actions.
      const QStringList offered = {undo->text(), redo->text()};
      QStringList seen;
      QTimer poll;
      // The menu holds up the call that opens it until it is closed, so the click on it has to
      // come from a timer running in the meantime.
      connect(&poll, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        // Stopped before the click, so a later tick cannot act on the menu a second time while it
        // closes.
        poll.stop();
        for (QAction* action : menu->actions()) seen << action->text();
        if (const QByteArray shots = qgetenv("COMBICALC_SCREENSHOTS"); !shots.isEmpty() && back) {
          menu->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/undo-menu.png"));
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wanted).center());
      });
      poll.start(5);
      QListWidget* other = ListWidget(elsewhere);
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(8, 8), other->mapToGlobal(QPoint(8, 8)));
      QApplication::sendEvent(other, &event);
      // Both commands must be offered in this order with their steps, the disabled one included.
      // An empty list would mean that the menu never appeared.
      QCOMPARE(seen, offered);
    }
  };
  // Undo was given from another page, so it must bring the edited page forward and put the focus
  // in its field for the user to see what changed.
  give(true);
  QVERIFY(PageShown(kind));
  QCOMPARE(m_dlg->focusWidget(), field);
  QVERIFY(Model().currentList == kind);
  const Shown undone = ShownLists();
  QVERIFY2(undone == before, qPrintable(Describe(undone.entries) + QStringLiteral(" / ") + Describe(before.entries)));
  QCOMPARE(redo->text(), U(uitext::kRedo) + QLatin1Char(' ') + step);
  QVERIFY(redo->isEnabled());

  give(false);
  const Shown redone = ShownLists();
  QVERIFY2(redone == after, qPrintable(Describe(redone.entries) + QStringLiteral(" / ") + Describe(after.entries)));
  // A second undo after the redo shows that going back and forth loses nothing of the recorded
  // state.
  give(true);
  QVERIFY(ShownLists() == before);
}

// Steps are taken back in the order they were made, on whichever page, and
// what was typed meanwhile stays.
void CalcDlgTest::undoAcrossPages() {
  // The additions alternate between pages, so taking back two steps needs a change of page for the
  // second.
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("A")));
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("B")));
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("C")));
  Retype(Edit(ControlId::TemplateExpression), QStringLiteral("typed"));
  Retype(Edit(ControlId::Block1Start), QStringLiteral("7"));
  ClickInto(Edit(ControlId::TemplateExpression));
  // Takes back C, the latest step. Undo concerns the lists alone, so the text in the expression
  // field and the start number stay as typed.
  QTest::keyClick(Edit(ControlId::TemplateExpression), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(Entries(Model().List(ListKind::Template)), QStringList{"A"});
  QCOMPARE(Edit(ControlId::TemplateExpression)->text(), QStringLiteral("typed"));
  QCOMPARE(Edit(ControlId::Block1Start)->text(), QStringLiteral("7"));
  // The next step back is the addition of B on the other page, and A, added before it, must stay.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(PageShown(ListKind::Block1));
  QCOMPARE(Entries(Model().List(ListKind::Block1)), QStringList());
  QCOMPARE(Entries(Model().List(ListKind::Template)), QStringList{"A"});
  // Ctrl+Shift+Z makes the step again, as Ctrl+Y does.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Entries(Model().List(ListKind::Block1)), QStringList{"B"});
  // A new edit ends what could be made again.
  QVERIFY(AddByHand(ListKind::Block1, QStringLiteral("D")));
  // The redo above had brought back B, so this new addition is recorded on top of it.
  QVERIFY(!m_dlg->Undo().RedoAction()->isEnabled());
}

// The history's limits: a step that no longer fits the lists (should they
// ever change outside it) changes nothing; a command that fails half-way
// leaves no history; fields that cannot be read stop an undo; the oldest
// steps go beyond the limit; a long entry is named by its beginning.
void CalcDlgTest::undoLimits() {
  // Works directly on the history and the model where a user could not produce the state, and goes
  // on with the same list through all parts, so the counts build on one another.
  CListUndo& history = m_dlg->Undo();
  CEntryList& list = Model().List(ListKind::Template);
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("A")));
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("B")));
  // Replaces B by Z behind the history's back. The latest step still says that B was added, which
  // no longer fits, so undo must leave A and Z alone.
  list.RemoveAt(1);
  list.Append("Z");
  history.Undo();
  QCOMPARE(Entries(list), (QStringList{"A", "Z"}));

  bool thrown = false;
  try {
    // The edit changes the list and then throws. Record() has to pass the exception on and drop
    // the history, since its earlier steps no longer describe the list.
    history.Record(ListKind::Template, CListUndo::Edit::Add, [&list] {
      list.Append("half");
      throw std::bad_alloc();
    });
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  QVERIFY(thrown);
  QVERIFY(!history.Stack().canUndo());

  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("C")));
  // Eight characters, one over the limit, set in the model and then shown, as typing could not
  // produce them.
  Model().List(ListKind::Block1).startNumber = "12345678";
  m_dlg->ShowFields();
  {
    CModalAnswerer refused(
        {ExpectMessage(modeltext::kAppName, GbkToQString(TooManyCharsMessage()), QMessageBox::Warning)});
    QTest::keyClick(Edit(ControlId::TemplateExpression), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(refused.Clean(), qPrintable(refused.Report()));
  }
  // A, Z, the half-made entry and C: the refused undo has removed nothing.
  QCOMPARE(list.Count(), size_t{4});
  // Emptied again so that the following commands can read the fields.
  Model().List(ListKind::Block1).startNumber.clear();
  m_dlg->ShowFields();

  // The entry has 26 characters. Its name in the undo command keeps the first 24 and an ellipsis,
  // so the final OH is cut off.
  const QString longEntry = QStringLiteral("CH3CH2CH2CH2CH2CH2CH2CH2OH");
  QVERIFY(AddByHand(ListKind::Template, longEntry));
  QCOMPARE(history.UndoAction()->text(),
           U(uitext::kUndo) + QLatin1Char(' ') + U(uitext::kStepAdd).arg(longEntry.left(24) + QChar(0x2026)));

  // Records one step more than the limit allows, which pushes out the oldest, the addition of "0".
  for (int i = 0; i < CListUndo::kLimit + 1; ++i) {
    history.Record(ListKind::Block2, CListUndo::Edit::Add,
                   [this, i] { Model().List(ListKind::Block2).Append(std::to_string(i)); });
  }
  // Undoing as many steps as the limit empties the history, and the entry "0" remains because its
  // step is gone.
  for (int i = 0; i < CListUndo::kLimit; ++i) history.Undo();
  QVERIFY(!history.Stack().canUndo());
  QCOMPARE(Entries(Model().List(ListKind::Block2)), QStringList{QStringLiteral("0")});
}

// The selected entry of a list longer than its widget is scrolled into view,
// after an import as after an undo.
void CalcDlgTest::selectionScrolledIntoView() {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("long.txt"));
  QByteArray lines;
  // Sixty lines, E0 to E59, which together with the first entry fill rows 0 to 60.
  for (int i = 0; i < 60; ++i) lines += "E" + QByteArray::number(i) + "\r\n";
  QVERIFY(WriteAll(file, lines));
  QListWidget* list = ListWidget(ListKind::Template);
  // True only when the whole row lies inside the viewport, so a row cut off at the edge does not
  // count.
  const auto visible = [list](int row) {
    return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
  };
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("first")));
  {
    CModalAnswerer chosen({ChooseFile(file)});
    QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
    QVERIFY2(chosen.Clean(), qPrintable(chosen.Report()));
  }
  // An import selects its last entry. The first row being out of sight shows that the list really
  // had to scroll.
  QCOMPARE(SelectedRow(list), 60);
  QVERIFY(visible(60));
  QVERIFY(!visible(0));
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  // Back to the one entry before the import, then forward again from another
  // page, while the list is hidden.
  QTest::keyClick(Edit(ControlId::TemplateExpression), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(list->count(), 1);
  ClickTab(ListKind::Block1);
  // A hidden list may not have its final layout when the redo selects the row, so the scrolling
  // has to hold once the page is shown again.
  QTest::keyClick(Edit(ControlId::Block1Expression), Qt::Key_Y, Qt::ControlModifier);
  QVERIFY(PageShown(ListKind::Template));
  QCOMPARE(SelectedRow(list), 60);
  QVERIFY(visible(60));
}

// 全删 of more than one entry asks; 否 keeps the list. One entry goes at once.
void CalcDlgTest::deleteAllAsksFirst() {
  // Two entries are the smallest list for which the question is asked.
  for (const char* text : {"A", "B"}) QVERIFY(AddByHand(ListKind::Block2, QString::fromLatin1(text)));
  {
    CModalAnswerer asked({ConfirmDeleteAll(ListKind::Block2, 2, uitext::kBoxNo)});
    QTest::mouseClick(Button(ControlId::Block2DeleteAll), Qt::LeftButton);
    QVERIFY2(asked.Clean(), qPrintable(asked.Report()));
  }
  QCOMPARE(Entries(Model().List(ListKind::Block2)), (QStringList{"A", "B"}));
  // The undo command still names the addition of B, so the declined deletion left no step in the
  // history.
  QCOMPARE(m_dlg->Undo().UndoAction()->text(), U(uitext::kUndo) + QLatin1Char(' ') + U(uitext::kStepAdd).arg("B"));
  ClickEntry(ListKind::Block2, 0);
  QTest::mouseClick(Button(ControlId::Block2Delete), Qt::LeftButton);
  // One entry is left after the single deletion, so clearing the list must open no box at all.
  CModalAnswerer none;
  QTest::mouseClick(Button(ControlId::Block2DeleteAll), Qt::LeftButton);
  QVERIFY2(none.Clean(), qPrintable(none.Report()));
  QCOMPARE(Model().List(ListKind::Block2).Count(), size_t{0});
}

// A larger dialog gives its room to the lists; the controls below move with
// its bottom and keep together; back at its size everything is where it was.
void CalcDlgTest::controlsFollowTheSize() {
  // Remembers the place of every direct child before the change, leaving out separate windows,
  // whose position does not belong to the dialog.
  std::vector<std::pair<QWidget*, QRect>> start;
  for (QWidget* child : m_dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) start.emplace_back(child, child->geometry());
  }
  const QSize base = m_dlg->size();
  // The starting size is also the smallest allowed, so the controls never get less room than the
  // layout gives them.
  QCOMPARE(m_dlg->minimumSize(), base);
  // Both numbers are even, so half the added width is exactly 150 pixels and no rounding enters
  // the comparisons.
  const QSize grow(300, 200);
  m_dlg->resize(base + grow);
  QTRY_COMPARE(m_dlg->size(), base + grow);
  // Gives the distance a control has moved. A widget that was not recorded gives (-1, -1), which
  // no comparison below expects.
  const auto moved = [&](QWidget* widget) {
    for (const auto& [w, rect] : start) {
      if (w == widget) return widget->geometry().topLeft() - rect.topLeft();
    }
    return QPoint(-1, -1);
  };
  const auto grown = [&](QWidget* widget) {
    for (const auto& [w, rect] : start) {
      if (w == widget) return widget->size() - rect.size();
    }
    return QSize(-1, -1);
  };
  // The tab pane takes the whole added size.
  QCOMPARE(grown(Tabs()), grow);
  for (ListKind kind : kAllKinds) {
    QCOMPARE(grown(ListWidget(kind)), grow);
    // The expression field sits above the list and gets wider but not taller; the list below it
    // takes the whole added height.
    QCOMPARE(grown(Edit(ExpressionField(kind))), QSize(grow.width(), 0));
    QCOMPARE(moved(ListWidget(kind)), QPoint(0, 0));
    // The buttons spread along the list, the last at its right end.
    QCOMPARE(moved(Button(AddButton(kind))), QPoint(0, grow.height()));
    QCOMPARE(moved(Button(DeleteAllButton(kind))), QPoint(grow.width(), grow.height()));
    // What does not stretch moves down by the full height and sideways by half the added width,
    // 150 of 300 pixels, so it stays centred as a group.
    QCOMPARE(moved(Edit(StartField(kind))), QPoint(grow.width() / 2, grow.height()));
  }
  for (ControlId id : {ControlId::Ok, ControlId::Export, ControlId::OrderBox, ControlId::DecimalsBox}) {
    QCOMPARE(moved(m_dlg->Control(id)), QPoint(grow.width() / 2, grow.height()));
  }
  // Nothing reaches out of the dialog or covers a neighbour in its row.
  for (const auto& [widget, rect] : start) {
    QVERIFY2(m_dlg->rect().contains(widget->geometry()), qPrintable(widget->objectName()));
  }
  for (ListKind kind : kAllKinds) {
    const std::array<ControlId, 5> row = {AddButton(kind), UpdateButton(kind), InsertButton(kind), DeleteButton(kind),
                                          DeleteAllButton(kind)};
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      // right() is the last pixel inside a button, so two buttons that just touch still pass,
      // while a shared pixel fails.
      QVERIFY(Button(row[i])->geometry().right() < Button(row[i + 1])->geometry().left());
    }
  }
  if (const QByteArray shots = qgetenv("COMBICALC_SCREENSHOTS"); !shots.isEmpty()) {
    m_dlg->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-dialog-larger.png"));
  }
  // Going back must restore each recorded rectangle exactly, which would show rounding errors that
  // add up over several changes of size.
  m_dlg->resize(base);
  QTRY_COMPARE(m_dlg->size(), base);
  for (const auto& [widget, rect] : start) QCOMPARE(widget->geometry(), rect);
}

// 注入 of a name without an ending reads the file of that name; the ending of
// the file type is added only when there is no such file.
void CalcDlgTest::importNameWithoutEnding_data() {
  // The columns are the files present, the name typed and the name of the file that must be read.
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("read");
  const QString plain = QStringLiteral("plainlist");
  const QString txt = QStringLiteral("plainlist.txt");
  QTest::newRow("only the name as typed") << QStringList{plain} << plain << plain;
  QTest::newRow("only with the ending") << QStringList{txt} << plain << txt;
  QTest::newRow("both") << QStringList{plain, txt} << plain << plain;
  QTest::newRow("typed with the ending") << QStringList{plain, txt} << txt << txt;
}

void CalcDlgTest::importNameWithoutEnding() {
  QFETCH(QStringList, files);
  QFETCH(QString, typed);
  QFETCH(QString, read);
  QTemporaryDir dir;
  // Each file contains its own name as its only line, so the entry that arrives in the list tells
  // which file was read.
  for (const QString& name : files) QVERIFY(WriteAll(dir.filePath(name), name.toUtf8() + "\r\n"));
  CModalAnswerer chosen({ChooseFile(dir.filePath(typed))});
  QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
  QVERIFY2(chosen.Clean(), qPrintable(chosen.Report()));
  QCOMPARE(Entries(Model().List(ListKind::Template)), QStringList{read});
}

// A list file dropped on a page's list goes through the import of 注入: its
// lines join that page's list, and a file that cannot be read gives the same box.
void CalcDlgTest::dropImport_data() {
  // An error of 0 means that the drop succeeds; any other value is the errno whose reason the box
  // must give.
  QTest::addColumn<int>("list");
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<int>("error");
  QTest::newRow("template page") << int(ListKind::Template) << QStringLiteral("file")
                                 << QStringList{QStringLiteral("NaCl"), QStringLiteral("H2O"), QStringLiteral("NH3")}
                                 << 0;
  QTest::newRow("building block two") << int(ListKind::Block2) << QStringLiteral("file")
                                      << QStringList{QStringLiteral("H2O"), QStringLiteral("NH3")} << 0;
  QTest::newRow("missing file") << int(ListKind::Template) << QStringLiteral("missing")
                                << QStringList{QStringLiteral("NaCl")} << ENOENT;
  QTest::newRow("folder") << int(ListKind::Template) << QStringLiteral("folder") << QStringList{QStringLiteral("NaCl")}
                          << EISDIR;
}

void CalcDlgTest::dropImport() {
  QFETCH(int, list);
  QFETCH(QString, setup);
  QFETCH(QStringList, entries);
  QFETCH(int, error);
  const auto kind = static_cast<ListKind>(list);
  QTemporaryDir dir;
  // An entry in the template list shows that a drop there adds to the list, and that a drop on
  // another page leaves it alone.
  QVERIFY(AddByHand(ListKind::Template, QStringLiteral("NaCl")));
  const QString path = dir.filePath(QStringLiteral("dropped.txt"));
  if (setup == QLatin1String("file")) QVERIFY(WriteAll(path, "H2O\r\nNH3\r\n"));
  if (setup == QLatin1String("folder")) QVERIFY(QDir().mkdir(path));
  ClickTab(kind);

  std::vector<ModalStep> steps;
  // The path is the same in all rows; whether a file, a folder or nothing stands there decides if
  // a box is expected.
  if (error != 0) {
    steps.push_back(ExpectMessage(modeltext::kCaptionError,
                                  U(uitext::kCannotRead).arg(QDir::toNativeSeparators(path), ErrnoText(error)),
                                  QMessageBox::Critical));
  }
  CModalAnswerer answers(std::move(steps));
  QWidget* viewport = ListWidget(kind)->viewport();
  const QPoint centre = viewport->rect().center();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  // The list takes one local file by its address alone, so the drag is accepted even when nothing
  // stands at that path. The error comes after the drop.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QVERIFY(drop.isAccepted());
  // Waited for, since the import may run after the drop event has returned. In the error rows the
  // list is right from the start, so the wait for the box below is the one that counts.
  QTRY_COMPARE(Entries(Model().List(kind)), entries);
  QTRY_VERIFY2(answers.Clean(), qPrintable(answers.Report()));
  QVERIFY(ListMirrorsModel(kind));
  if (kind != ListKind::Template)
    QCOMPARE(Entries(Model().List(ListKind::Template)), QStringList{QStringLiteral("NaCl")});

  // Two files, or text that is no file, are not taken.
  QMimeData two;
  // Just the number of files speaks against this one. The plain text below holds a valid path but
  // no file address, and is refused as well.
  two.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + QStringLiteral("2"))});
  QMimeData text;
  text.setText(path);
  for (QMimeData* refused : {&two, &text}) {
    QDragEnterEvent refusedEnter(centre, Qt::CopyAction, refused, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &refusedEnter);
    QVERIFY(!refusedEnter.isAccepted());
  }
}

// Neighbouring controls do not cover each other: a click meant for one cannot
// reach the other, and a radio's label ends clearly before the next circle.
void CalcDlgTest::neighboursApart_data() {
  // The pairs are neighbours from left to right. The button rows of the shared area come first,
  // then the radios of each page by their consecutive ids.
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("right");
  QTest::newRow("注入 and 导出") << int(ControlId::Import) << int(ControlId::Export);
  QTest::newRow("帮助 and 注入") << int(ControlId::Help) << int(ControlId::Import);
  for (ListKind kind : kAllKinds) {
    const int increase = static_cast<int>(IncreaseRadio(kind));
    QTest::addRow("增大 and 不变, list %d", int(kind)) << increase << increase + 1;
    QTest::addRow("不变 and 减小, list %d", int(kind)) << increase + 1 << increase + 2;
  }
}

void CalcDlgTest::neighboursApart() {
  QFETCH(int, left);
  QFETCH(int, right);
  QWidget* a = m_dlg->Control(static_cast<ControlId>(left));
  QWidget* b = m_dlg->Control(static_cast<ControlId>(right));
  QVERIFY(a != nullptr && b != nullptr);
  for (ListKind kind : kAllKinds) {
    const int increase = static_cast<int>(IncreaseRadio(kind));
    // Shows the page the radios belong to, because a hidden control cannot be found under a point.
    // The push buttons match no range and need no tab.
    if (left >= increase && left <= increase + 2) ClickTab(kind);
  }
  // right() is the last pixel inside, so one is added. A left control covering pixels 10 to 29 and
  // a neighbour starting at 33 have a gap of 33 - 30 = 3, the least allowed.
  const int gap = b->geometry().left() - (a->geometry().right() + 1);
  // A radio's place holds all its text (the layout test checks that it is at
  // least as wide as its size hint), so the gap is between text and circle.
  QVERIFY2(gap >= 3, qPrintable(QStringLiteral("gap %1 px").arg(gap)));
  // Push buttons are exempt from holding their full size hint, as their width is fixed by the
  // layout.
  QVERIFY(a->geometry().width() >= a->sizeHint().width() || qobject_cast<QPushButton*>(a) != nullptr);
  QVERIFY(b->geometry().right() < m_dlg->width());
  // The last radio stays inside the tab pane.
  if (qobject_cast<QRadioButton*>(b) != nullptr) {
    QVERIFY(b->geometry().right() <= m_dlg->Control(ControlId::Tabs)->geometry().right());
  }
  // A click on the right end of the left control reaches that control.
  const QPoint end = a->geometry().topRight() + QPoint(-1, a->height() / 2);
  // The point lies one pixel inside the right edge at half height. If the neighbour overlapped it
  // there, childAt() could return that neighbour instead.
  QCOMPARE(m_dlg->childAt(end), a);

  // Written again by each row when the environment variable is set, so the picture that remains is
  // that of the last row.
  if (const QByteArray shots = qgetenv("COMBICALC_SCREENSHOTS"); !shots.isEmpty()) {
    m_dlg->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-dialog.png"));
  }
}

}  // namespace combicalc

// Supplies main(), which creates the application and runs the class. The moc output is included
// after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(combicalc::CalcDlgTest)
#include "calcdlg_test.moc"
