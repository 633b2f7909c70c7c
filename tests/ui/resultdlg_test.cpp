/*
 * Drives the result dialog as a user would, with real clicks and key presses, and checks what it
 * shows, copies and writes to disk. Reports come from two fixed texts or from a small run made
 * through a fake input dialog. The dialog takes its texts as GBK bytes, so literals are converted
 * on the way in and saved files are compared byte for byte. Modal loops block the caller, so each
 * test sets up its answers before the call that opens a box. The clipboard is shared by the tests
 * and is reset before each one.
 */
#include <sys/stat.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/file.h"
#include "model/calcmodel.h"
#include "run/combination.h"
#include "run/report.h"
#include "run/tablewriter.h"
#include "tests/support/fakedialog.h"
#include "tests/ui/modalanswerer.h"
#include "ui/captionprogressctrl.h"
#include "ui/controlids.h"
#include "ui/filedialogs.h"
#include "ui/gbkstring.h"
#include "ui/matchwindow.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"
#include "view/tabletext.h"

using combicalc::ControlName;
using combicalc::CResultDlg;
using combicalc::ReportPos;
using combicalc::ResultControlId;

// QTest stores column values in QVariant, so the ReportPos columns of copyAsTableRoundTrips_data
// need this. The macro specialises a Qt template and therefore stands at global scope, with the
// type's full name.
Q_DECLARE_METATYPE(combicalc::ReportPos)
using combicalc::test::CModalAnswerer;
using combicalc::test::SeenBox;

namespace {

// A small plain report as a run lays it out: rules, a Chinese header, rows,
// every line ending in CR LF.
const QString kPlain = QStringLiteral(
    "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━\r\n"
    "序号     分子编号表达式                     分子组合表达式                        组合分子重量\r\n"
    "────────────────────────────────────────────────\r\n"
    "  1    1+1+1—>111      C2H5NO2 +    C3H7NO2 +       CH4O —>       C6H14N2O3            162.1870\r\n"
    "  2    1+2+1—>121      C2H5NO2 +     GlyAla +       CH4O —>       C8H17N3O4            219.2390\r\n"
    "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━\r\n");

// Its HTML counterpart: one table, subscripts, CR LF inside the value cells.
const QString kHtml = QStringLiteral(
    "<table border=1 width=100% cellspacing=0 cellpadding=0 bordercolorlight=#C0C0C0 bordercolordark=#FFFFFF>"
    "<tr><td width=10%>序号</td><td width=36%>分子编号表达式</td> <td width=69%>分子组合反应式</td> "
    "<td width=36%>组合分子重量</td> </tr>"
    "<tr><td>  1</td><td>    1+1+1—>111</td><td>C<sub>2</sub>H<sub>5</sub>NO<sub>2</sub> + "
    "C<sub>3</sub>H<sub>7</sub>NO<sub>2</sub> + CH<sub>4</sub>O ---->       "
    "C<sub>6</sub>H<sub>14</sub>N<sub>2</sub>O<sub>3</sub></td><td>            162.1870\r\n</td></tr>"
    "</table>");

std::string Gbk(const QString& text) { return combicalc::QStringToGbk(text); }

QByteArray Bytes(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

// Returns a marker naming the path when the file cannot be opened, so that a failed comparison
// shows which file was missing instead of an empty array, which would pass for an empty report.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<cannot read " + path.toUtf8() + ">";
  return file.readAll();
}

// Opening for writing truncates what was there. True means that the file opened and that the
// number of bytes accepted equals the number given.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Finds the button by its object name, the same one the dialog gives it. The result is null when
// there is no such push button; most callers use it unchecked, so a renamed control shows up as a
// crash here.
QPushButton* Button(const CResultDlg& dlg, ResultControlId id) { return dlg.findChild<QPushButton*>(ControlName(id)); }

// Dialog units to pixels as the Windows dialog manager converts them: a quarter
// of the average width of the Latin letters across, an eighth of the character
// height down; position and size are each converted and rounded.
QRect DialogRect(const QFont& font, int x, int y, int width, int height) {
  const QFontMetrics metrics(font);
  // The text has 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
  // halving rounds it. An advance of 390 gives 15, then 16 / 2 = 8, for an average of 7.5.
  const int baseX =
      (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const int baseY = metrics.height();
  // lround takes halves away from zero. With baseX 7, a button 62 units wide comes to 434 / 4 =
  // 108.5 and so to 109 pixels.
  const auto across = [baseX](int units) { return static_cast<int>(std::lround(units * baseX / 4.0)); };
  const auto down = [baseY](int units) { return static_cast<int>(std::lround(units * baseY / 8.0)); };
  // Width and height are converted by themselves, not as the distance between two converted edges.
  // The right edge may therefore lie a pixel away from where converting x + width would put it.
  return QRect(across(x), down(y), across(width), down(height));
}

// A small run through the dialog services, as "确定" makes one: two templates,
// two entries of building block one (one of them symbols), one of building
// block two, numbered, symbols shown.
struct SmallRun {
  // Lists of UTF-8 entries; an empty block two makes a two-part run.
  SmallRun(std::vector<const char*> templates, std::vector<const char*> block1, std::vector<const char*> block2,
           bool numbered, std::string_view order) {
    dialog.Open();
    // Pairs each list kind with a pointer to its constructor argument, so that one loop fills the
    // lists without copying the vectors. The pointers stay good because the arguments live until
    // the constructor ends.
    const std::pair<combicalc::ListKind, const std::vector<const char*>*> lists[] = {
        {combicalc::ListKind::Template, &templates},
        {combicalc::ListKind::Block1, &block1},
        {combicalc::ListKind::Block2, &block2}};
    for (const auto& [kind, entries] : lists) {
      for (const char* e : *entries) model.List(kind).Append(combicalc::test::Gbk(e));
      // An empty list gets no starting number: there is nothing to number, and the two-part run
      // leaves block two wholly untouched.
      if (numbered && !entries->empty()) {
        dialog.Type(combicalc::StartField(kind), "1");
        dialog.ClickDirection(kind, combicalc::NumberingDirection::Increase);
      }
    }
    // The focus moves to the order box before the order is chosen and to the OK button before the
    // run, in the sequence a user would follow.
    dialog.FocusByUser(combicalc::ControlId::OrderBox);
    dialog.ChooseOrder(order);
    dialog.FocusByUser(combicalc::ControlId::Ok);
    result = combicalc::RunCombination(model, dialog);
    // When the run gives no result, the texts stay empty. Tests check the result first, so that an
    // empty report is not mistaken for a layout error.
    if (result) texts = combicalc::WriteReport(*result);
  }

  // The default run gives 2 × 2 × 1 = 4 products, the count that several tests rely on. Changing a
  // list here means changing those numbers and the expected table rows too.
  SmallRun() {
    dialog.Open();
    for (const char* e : {"C2H5NO2", "CH3COOH"})
      model.List(combicalc::ListKind::Template).Append(combicalc::test::Gbk(e));
    for (const char* e : {"C3H7NO2", "GlyAla"}) model.List(combicalc::ListKind::Block1).Append(combicalc::test::Gbk(e));
    model.List(combicalc::ListKind::Block2).Append(combicalc::test::Gbk("CH4O"));
    for (combicalc::ListKind kind : combicalc::kAllKinds) {
      dialog.Type(combicalc::StartField(kind), "1");
      dialog.ClickDirection(kind, combicalc::NumberingDirection::Increase);
    }
    dialog.ClickSymbolDisplay(combicalc::SymbolDisplay::Symbol);
    dialog.FocusByUser(combicalc::ControlId::OrderBox);
    dialog.ChooseOrder("模板分子 + 构件一 + 构件二 —> 组合分子");
    dialog.FocusByUser(combicalc::ControlId::Ok);
    result = combicalc::RunCombination(model, dialog);
    if (result) texts = combicalc::WriteReport(*result);
  }

  // The model must stay declared before the dialog: members are initialised in the order of
  // declaration, and the dialog is built from the model.
  combicalc::CCalcModel model;
  combicalc::test::CFakeDialog dialog{model};
  // Tests pass the address of this value to SetResult. They declare the run before the dialog, so
  // that the dialog is destroyed first and the address stays good for its whole life.
  std::optional<combicalc::CCombinationResult> result;
  combicalc::ReportTexts texts;
};

// The reason a file-error box gives, in Chinese.
QString SystemReason(int error) { return combicalc::GbkToQString(combicalc::FileErrorReasonGbk(error)); }

// Rows of tab-separated fields, each row ending in CR LF.
QList<QStringList> SplitTsv(const QString& tsv) {
  QList<QStringList> rows;
  QStringList lines = tsv.split(QStringLiteral("\r\n"));
  // Text that ends in CR LF splits into one extra, empty piece, which takeLast removes.
  // "a\tb\r\nc\td\r\n" gives three pieces and so two rows of two fields. If the last piece is not
  // empty, a marker row comes back and the comparison that follows fails with a readable reason.
  if (lines.isEmpty() || !lines.takeLast().isEmpty()) return {{QStringLiteral("<no CR LF after the last row>")}};
  for (const QString& line : lines) rows << line.split(QLatin1Char('\t'));
  return rows;
}

// The cells of the rows of an HTML table, markup undone.
QList<QStringList> HtmlCells(const QString& html) {
  QList<QStringList> rows;
  // The lazy match ends at the first closing tag, so neighbouring rows stay apart. The dot does
  // not match a line feed and the tags are matched without attributes, so this reads the plain
  // table put on the clipboard and not the report's own HTML.
  static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
  static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"));
  for (const QRegularExpressionMatch& r : row.globalMatch(html)) {
    QStringList cells;
    for (const QRegularExpressionMatch& c : cell.globalMatch(r.captured(1))) {
      // The ampersand is undone last. In the other order the escaped text "&amp;lt;" would first
      // become "&lt;" and then wrongly "<", where the cell really holds "&lt;".
      cells << c.captured(1)
                   .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                   .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                   .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    rows << cells;
  }
  return rows;
}

}  // namespace

// QTest calls the private slots in the order of their declaration. A slot whose name ends in _data
// runs before its namesake and fills the table; the test then runs once for each row and reads the
// row with QFETCH. A new test needs its declaration here, since the slots are found through the
// meta-object.
class ResultDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // QTest knows init and cleanup by name and calls them around each test row, not once for the
  // whole class.
  void init();
  void cleanup();

  void layout_data();
  void layout();
  void firstViewShowsTheWholeWidth_data();
  void firstViewShowsTheWholeWidth();
  void focusStartsOnBackAndFollowsTabOrder();
  void anotherRunDropsTheMatchWindow_data();
  void anotherRunDropsTheMatchWindow();
  void closes_data();
  void closes();
  void copy_data();
  void copy();
  void selectionStaysHighlighted();
  void saveAs_data();
  void saveAs();
  void saveAsCancelled();
  void saveToChoosesReportByName_data();
  void saveToChoosesReportByName();
  void saveToWritesRunReport();
  void saveErrors_data();
  void saveErrors();
  void tableSavesInTheBackground_data();
  void tableSavesInTheBackground();
  void enterInViewPressesBack();
  void copyAsTableRoundTrips_data();
  void copyAsTableRoundTrips();

 private:
  // Stands on the clipboard before each row, so a test can tell "nothing was copied" from "an
  // empty text was copied".
  const QString kSentinel = QStringLiteral("clipboard before the test");
};

void ResultDlgTest::init() { QGuiApplication::clipboard()->setText(kSentinel); }

// By now the test function has returned and its local dialogs are destroyed. The list also holds
// hidden top-level widgets, so a window that was merely hidden and not deleted is caught as well.
void ResultDlgTest::cleanup() { QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a test left a window open"); }

void ResultDlgTest::layout_data() {
  QTest::addColumn<QString>("name");  // object name; empty for the label
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("units");  // position and size in dialog units, at the dialog's own size
  QTest::addColumn<int>("follows");  // 0 stays, 1 grows with the dialog, 2 keeps its distance from the bottom right

  // The buttons stand in one row at y = 275 with 2 units between neighbours: 复制 ends at 253 + 62 =
  // 315 and 返回 starts at 317. Moving or widening one shifts the numbers of the others.
  QTest::newRow("返回") << ControlName(ResultControlId::Back) << QStringLiteral("返回") << QRect(317, 275, 62, 14) << 2;
  QTest::newRow("view") << ControlName(ResultControlId::View) << QString() << QRect(7, 22, 373, 245) << 1;
  QTest::newRow("label") << QString() << QStringLiteral("组合结果如下：") << QRect(9, 6, 65, 9) << 0;
  QTest::newRow("全选") << ControlName(ResultControlId::SelectAll) << QStringLiteral("全选") << QRect(189, 275, 62, 14)
                        << 2;
  QTest::newRow("复制") << ControlName(ResultControlId::Copy) << QStringLiteral("复制") << QRect(253, 275, 62, 14) << 2;
  QTest::newRow("另存为") << ControlName(ResultControlId::SaveAs) << QStringLiteral("另存为...")
                          << QRect(125, 275, 62, 14) << 2;
  QTest::newRow("质谱匹配") << ControlName(ResultControlId::Match) << QStringLiteral("质谱匹配...")
                            << QRect(61, 275, 62, 14) << 2;
  QTest::newRow("分布图") << ControlName(ResultControlId::Histogram) << QStringLiteral("分布图")
                          << QRect(7, 275, 52, 14) << 2;
}

// The dialog's own size is its smallest; larger, the view takes the room and
// the buttons keep their distance from the bottom right corner.
void ResultDlgTest::layout() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(QRect, units);
  QFETCH(int, follows);

  CResultDlg dlg;
  QCOMPARE(dlg.windowTitle(), QStringLiteral("组合结果"));
  // QFontInfo reports the font actually used, while dlg.font() reports the one asked for. This
  // line therefore needs the font installed on the test machine; with a substitute the pixel
  // checks below would mean little.
  QCOMPARE(QFontInfo(dlg.font()).family(), QStringLiteral("WenQuanYi Zen Hei"));
  QCOMPARE(dlg.font().pointSize(), 9);
  const QSize own = DialogRect(dlg.font(), 0, 0, 388, 295).size();
  QCOMPARE(dlg.size(), own);
  QCOMPARE(dlg.minimumSize(), own);
  // QWIDGETSIZE_MAX is Qt's value for "no upper limit", so the dialog can grow freely although its
  // smallest size is fixed.
  QCOMPARE(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  QVERIFY(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

  QWidget* control = nullptr;
  // The label has no object name to search for. It is found as the one QLabel in the dialog, so
  // adding a second label makes this row fail at the count.
  if (name.isEmpty()) {
    const auto labels = dlg.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    control = labels.first();
    QCOMPARE(labels.first()->text(), text);
  } else {
    control = dlg.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
  }
  const QRect rect = DialogRect(dlg.font(), units.x(), units.y(), units.width(), units.height());
  QCOMPARE(control->geometry(), rect);

  // A window that is not shown gets its resize events when it shows.
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  QCOMPARE(control->geometry(), rect);
  const QSize more(230, 140);
  dlg.resize(own + more);
  // For growth by 230 × 140, the view keeps its top left corner and gains that size, a button
  // keeps its size and moves by that much, and the label stays where it was.
  QCOMPARE(control->geometry(), follows == 0   ? rect
                                : follows == 1 ? rect.adjusted(0, 0, more.width(), more.height())
                                               : rect.translated(more.width(), more.height()));
  // Asks for less than the minimum size, which Qt raises to the minimum. The control must then be
  // back at its first rectangle, which shows that growing and shrinking leave no drift behind.
  dlg.resize(own - more);
  QCOMPARE(dlg.size(), own);
  QCOMPARE(control->geometry(), rect);
}

// Wide enough at its first showing for the report's longest line, so that the
// value column is in view without scrolling, as far as the screen allows; a
// narrow report keeps the dialog's own size. Maximised, the view fills the room.
void ResultDlgTest::firstViewShowsTheWholeWidth_data() {
  QTest::addColumn<int>("report");  // 0 a run's, 1 an empty one, 2 one wider than the screen
  QTest::newRow("a run's report") << 0;
  QTest::newRow("an empty report") << 1;
  QTest::newRow("a report wider than the screen") << 2;
}

void ResultDlgTest::firstViewShowsTheWholeWidth() {
  QFETCH(int, report);

  SmallRun small;
  QVERIFY(small.result.has_value());
  CResultDlg dlg;
  if (report == 0) {
    dlg.SetResult(&*small.result);
    dlg.SetReportText(small.texts.plain);
  } else if (report == 2) {
    // One line of 2000 digits. Even at 5 pixels a digit it needs 10000 pixels, far more than an
    // ordinary screen offers.
    dlg.SetReportText(std::string(2000, '8') + "\r\n");
  }
  // Taken before show(), because the first showing is what widens the dialog; later the size no
  // longer tells where it started.
  const QSize own = dlg.size();
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  combicalc::CReportView* view = dlg.View();
  const int screenWidth = dlg.screen()->availableGeometry().width();
  // Only the width follows the report. The height stays the same in the three cases.
  QCOMPARE(dlg.height(), own.height());
  switch (report) {
    case 0: {
      QVERIFY(dlg.width() > own.width());
      // A scroll bar whose maximum is 0 has nowhere to go, so the longest line fits into the view.
      QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
      // The last character of the first product line, its value's last digit, is in view.
      const std::string_view line = view->Line(3);
      QVERIFY(view->viewport()->rect().contains(view->CellRect({3, line.size() - 1})));
      // Setting the variable to an existing folder keeps a picture of the whole screen for looking
      // at. Without it nothing is written, and with a folder that cannot be written to the test
      // fails.
      if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
        QVERIFY(
            dlg.screen()->grabWindow(0).save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/resultdlg-screen.png"));
      }
      break;
    }
    case 1:
      QCOMPARE(dlg.size(), own);
      break;
    case 2:
      // The dialog stops short of the screen's usable width but comes within 40 pixels of it,
      // which leaves room for the window frame. What does not fit is reached by scrolling.
      QVERIFY(dlg.width() < screenWidth);
      QVERIFY(dlg.width() > screenWidth - 40);
      QVERIFY(view->horizontalScrollBar()->maximum() > 0);
      break;
  }

  dlg.showMaximized();
  // The window system maximises in its own time, so both the state and the width are polled rather
  // than read once.
  QTRY_VERIFY(dlg.isMaximized());
  QTRY_VERIFY(dlg.width() >= screenWidth - 16);
  // The space beside the view is constant: the dialog's own width less the 373 units of the view.
  // If those are 776 and 746 pixels, 30 remain, and a dialog of 1920 must hold a view of 1890.
  QCOMPARE(view->width(), dlg.width() - own.width() + DialogRect(dlg.font(), 0, 0, 373, 0).width());
}

void ResultDlgTest::anotherRunDropsTheMatchWindow_data() {
  QTest::addColumn<bool>("run");  // another run, else none
  QTest::newRow("another run") << true;
  QTest::newRow("no run") << false;
}

// The match window weighed the products of the run it was opened for: another
// run, or none, closes it; without a run the commands that need one are off.
void ResultDlgTest::anotherRunDropsTheMatchWindow() {
  QFETCH(bool, run);

  SmallRun first;
  // Holds the same entries as the first run but is another object, so the match window has to go
  // because a new run was set, not because its contents differ.
  SmallRun second;
  QVERIFY(first.result.has_value() && second.result.has_value());
  CResultDlg dlg;
  dlg.SetResult(&*first.result);
  dlg.SetReportText(first.texts.plain);
  QTest::mouseClick(Button(dlg, ResultControlId::Match), Qt::LeftButton);
  // A QPointer turns null when its object is destroyed, so it can be asked safely after the window
  // is gone; a plain pointer would dangle.
  QPointer<combicalc::CMatchWindow> window = dlg.MatchWindow();
  QVERIFY(window != nullptr);
  QVERIFY(window->isVisible());

  dlg.SetResult(run ? &*second.result : nullptr);
  // No events are handled between SetResult and this check, so the window must be deleted at once.
  // A deletion put off with deleteLater would still leave the pointer set here.
  QVERIFY(window.isNull());
  QCOMPARE(dlg.MatchWindow(), nullptr);
  for (ResultControlId id : {ResultControlId::Match, ResultControlId::Histogram}) {
    QCOMPARE(Button(dlg, id)->isEnabled(), run);
  }
  QCOMPARE(dlg.View()->HasTableSource(), run);
}

// 返回 has the focus first; Tab then goes the way the controls stand: the
// view above, the buttons from left to right.
void ResultDlgTest::focusStartsOnBackAndFollowsTabOrder() {
  SmallRun small;
  QVERIFY(small.result.has_value());
  CResultDlg dlg;
  dlg.SetResult(&*small.result);
  dlg.SetReportText(small.texts.plain);
  dlg.show();
  // Keyboard focus exists only in an active window, so being exposed is not enough here as it is
  // in the layout tests.
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  QTRY_COMPARE(QApplication::focusWidget(), Button(dlg, ResultControlId::Back));

  // The list ends with 返回, where the walk starts: seven Tabs must go round the whole ring and come
  // back to it. A control that takes focus but is missing here would push the others out of step.
  QStringList expected;
  for (ResultControlId id :
       {ResultControlId::View, ResultControlId::Histogram, ResultControlId::Match, ResultControlId::SaveAs,
        ResultControlId::SelectAll, ResultControlId::Copy, ResultControlId::Back}) {
    expected << ControlName(id);
  }
  QStringList order;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // The key goes to whichever control has the focus at that moment, so this also shows that the
    // report view passes Tab on and does not swallow it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(order, expected);
}

void ResultDlgTest::closes_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("返回") << 0;
  QTest::newRow("Escape") << 1;
  QTest::newRow("close box") << 2;
}

void ResultDlgTest::closes() {
  QFETCH(int, how);

  CResultDlg dlg;
  dlg.SetReportText(Gbk(kPlain));
  // exec() does not return until the dialog closes, so the closing action has to run inside its
  // event loop. The answerer calls this function there with the modal window.
  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    if (modal != &dlg) {
      // Records the failure instead of using QVERIFY, which would return from this function alone
      // and leave the test running. The unexpected window is closed so that it does not block the
      // loop.
      self.Fail(QStringLiteral("the result dialog is not the modal window"));
      modal->close();
      return;
    }
    switch (how) {
      case 0:
        Button(dlg, ResultControlId::Back)->click();
        break;
      case 1:
        // The key goes to the focused control, as from a keyboard, so that control must let Escape
        // through to the dialog. The dialog itself is the fallback when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Escape);
        break;
      case 2:
        // Closes through the window handle, the way the window system's close box does, rather
        // than by calling a method of the dialog.
        dlg.windowHandle()->close();
        break;
    }
  }});
  // The three ways out give the same result code, so a caller cannot tell them apart and need not.
  QCOMPARE(dlg.exec(), int(QDialog::Rejected));
  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QVERIFY(!dlg.isVisible());
}

void ResultDlgTest::copy_data() {
  QTest::addColumn<bool>("selectAll");
  QTest::addColumn<bool>("copied");
  QTest::newRow("全选 then 复制") << true << true;
  QTest::newRow("复制 with nothing selected") << false << false;
}

void ResultDlgTest::copy() {
  QFETCH(bool, selectAll);
  QFETCH(bool, copied);

  CResultDlg dlg;
  dlg.SetReportHtml(Gbk(kHtml));
  dlg.SetReportText(Gbk(kPlain));
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  if (selectAll) QTest::mouseClick(Button(dlg, ResultControlId::SelectAll), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, ResultControlId::Copy), Qt::LeftButton);

  // With everything selected the clipboard holds the plain report, not the HTML one, with its CR
  // LF line ends and Chinese text intact. With nothing selected the earlier clipboard text must
  // survive.
  QCOMPARE(QGuiApplication::clipboard()->text(), copied ? kPlain : kSentinel);
}

void ResultDlgTest::selectionStaysHighlighted() {
  // The active and inactive highlights get clearly different colours. If the view changed to the
  // inactive one after losing the focus, the sampled pixel would show it.
  const QColor activeHighlight(0xC0, 0x10, 0x10);
  const QColor inactiveHighlight(0x10, 0xA0, 0x10);
  CResultDlg dlg;
  dlg.SetReportText(Gbk(kPlain));
  combicalc::CReportView* view = dlg.View();
  QPalette palette = view->palette();
  palette.setColor(QPalette::Active, QPalette::Highlight, activeHighlight);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, inactiveHighlight);
  palette.setColor(QPalette::Base, Qt::white);
  view->setPalette(palette);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));

  // A blank cell of the header line: white until selected.
  const auto colour = [view] {
    const QImage image = view->viewport()->grab().toImage();
    // Column 5 of the header line lies in the run of spaces after 序号, so no glyph covers the
    // centre of the cell. The point is in widget coordinates and is used as an image pixel, which
    // agree at a device pixel ratio of 1.
    return image.pixelColor(view->CellRect({1, 5}).center());
  };
  QCOMPARE(colour(), QColor(Qt::white));

  QTest::mouseClick(Button(dlg, ResultControlId::SelectAll), Qt::LeftButton);
  // The focus has to have left the view before the colour is read, otherwise the check would pass
  // without testing anything. The same holds for 复制 below.
  QTRY_VERIFY(Button(dlg, ResultControlId::SelectAll)->hasFocus());
  QCOMPARE(colour(), activeHighlight);

  Button(dlg, ResultControlId::Copy)->setFocus();
  QTRY_VERIFY(Button(dlg, ResultControlId::Copy)->hasFocus());
  QCOMPARE(colour(), activeHighlight);
}

// The name typed into the save box decides both the final file name and the report written. A name
// without an extension gets .html added, so "myhtm" becomes "myhtm.html"; "result.htmx" has an
// extension that is not an HTML one and is saved as plain text.
void ResultDlgTest::saveAs_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::addColumn<bool>("html");

  QTest::newRow(".htm") << "report.htm"
                        << "report.htm" << true;
  QTest::newRow(".HTML") << "REPORT.HTML"
                         << "REPORT.HTML" << true;
  QTest::newRow(".txt") << "report.txt"
                        << "report.txt" << false;
  QTest::newRow("shtml ends in html") << "result.shtml"
                                      << "result.shtml" << true;
  QTest::newRow("htmx is not html") << "result.htmx"
                                    << "result.htmx" << false;
  QTest::newRow("no extension: html added") << "result"
                                            << "result.html" << true;
  QTest::newRow("myhtm: html added") << "myhtm"
                                     << "myhtm.html" << true;
}

void ResultDlgTest::saveAs() {
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  QFETCH(bool, html);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CResultDlg dlg;
  dlg.SetReportHtml(Gbk(kHtml));
  dlg.SetReportText(Gbk(kPlain));
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));

  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    if (qobject_cast<combicalc::CFileSave1*>(modal) == nullptr) self.Fail(QStringLiteral("not a CFileSave1"));
    // ChooseFile returns an answer function, which is called at once with the same arguments. It
    // runs even after the failure above, so that the box is answered and the click below can
    // return.
    combicalc::test::ChooseFile(folder.path(), typed)(self, modal);
  }});
  QTest::mouseClick(Button(dlg, ResultControlId::SaveAs), Qt::LeftButton);

  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  // Compares the whole folder listing, hidden files included, so a leftover temporary file fails
  // the test just as a wrong name does.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
  QCOMPARE(ReadFile(folder.filePath(saved)), Bytes(Gbk(html ? kHtml : kPlain)));
  QVERIFY(dlg.isVisible());
}

void ResultDlgTest::saveAsCancelled() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CResultDlg dlg;
  dlg.SetReportHtml(Gbk(kHtml));
  dlg.SetReportText(Gbk(kPlain));
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));

  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    if (QFileDialog* dialog = combicalc::test::AsFileDialog(self, modal)) {
      // A name is typed before the box is cancelled, so the test covers giving up with a valid
      // choice in place and not merely an empty box.
      combicalc::test::TypeFileName(dialog, folder.path(), QStringLiteral("report.htm"));
      dialog->reject();
    }
  }});
  QTest::mouseClick(Button(dlg, ResultControlId::SaveAs), Qt::LeftButton);

  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  // No message box may follow a cancelled choice.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// SaveTo uses the name exactly as given and adds no extension. Here "result" gives plain text and
// "myhtm" gives HTML under that very name, while the save box would turn them into .html files
// first.
void ResultDlgTest::saveToChoosesReportByName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("plain");
  QTest::addColumn<QString>("html");
  QTest::addColumn<bool>("htmlExpected");

  QTest::newRow("Result.HTM") << "Result.HTM" << kPlain << kHtml << true;
  QTest::newRow("ends in htm without a dot") << "myhtm" << kPlain << kHtml << true;
  QTest::newRow("no extension") << "result" << kPlain << kHtml << false;
  QTest::newRow("htmx") << "result.htmx" << kPlain << kHtml << false;
  QTest::newRow("Chinese name") << QStringLiteral("组合结果.html") << kPlain << kHtml << true;
  // An empty report is no error: SaveTo still returns true and leaves a file of zero bytes.
  QTest::newRow("empty report, html") << "empty.html" << QString() << QString() << true;
  QTest::newRow("empty report, txt") << "empty.txt" << QString() << QString() << false;
}

void ResultDlgTest::saveToChoosesReportByName() {
  QFETCH(QString, name);
  QFETCH(QString, plain);
  QFETCH(QString, html);
  QFETCH(bool, htmlExpected);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CResultDlg dlg;
  dlg.SetReportHtml(Gbk(html));
  dlg.SetReportText(Gbk(plain));
  QVERIFY(dlg.SaveTo(folder.filePath(name)));
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
  QCOMPARE(ReadFile(folder.filePath(name)), Bytes(Gbk(htmlExpected ? html : plain)));
}

void ResultDlgTest::saveToWritesRunReport() {
  SmallRun run;
  QVERIFY(run.result.has_value());
  // Two templates times two entries of block one times one of block two.
  QCOMPARE(run.result->RowCount(), 4);
  QVERIFY(Bytes(run.texts.html).startsWith("<table"));
  QVERIFY(Bytes(run.texts.html).contains("GlyAla"));

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CResultDlg dlg;
  // SetReportHtml is deliberately not called: the HTML file must be produced from the run itself
  // and still equal the text that WriteReport gives.
  dlg.SetResult(&*run.result);
  dlg.SetReportText(run.texts.plain);
  QVERIFY(dlg.SaveTo(folder.filePath("run.html")));
  QVERIFY(dlg.SaveTo(folder.filePath("run.txt")));
  QCOMPARE(ReadFile(folder.filePath("run.html")), Bytes(run.texts.html));
  QCOMPARE(ReadFile(folder.filePath("run.txt")), Bytes(run.texts.plain));
  // The report already ends its lines in CR LF. Writing it in text mode on a system that
  // translates line ends would add a second CR, which this looks for.
  QVERIFY(!ReadFile(folder.filePath("run.txt")).contains("\r\r\n"));
}

void ResultDlgTest::saveErrors_data() {
  QTest::addColumn<QString>("path");  // relative paths lie in a fresh folder
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("setUp");

  // On Linux, writes to /dev/full fail with ENOSPC, which gives a full disk without filling one.
  QTest::newRow("full device") << "/dev/full" << ENOSPC << "";
  // The link gives the device a name ending in html, so that the HTML path is taken and the error
  // arises while the report is written from the run.
  QTest::newRow("full device under an html name, written from the run") << "full.html" << ENOSPC << "link to /dev/full";
  QTest::newRow("missing folder") << "missing/report.txt" << ENOENT << "";
  // Needs an ordinary user account, since root is not held back by permission bits and would not
  // get EACCES.
  QTest::newRow("read-only file") << "old.txt" << EACCES << "read-only file";
  QTest::newRow("folder") << "folder" << EISDIR << "folder";
}

void ResultDlgTest::saveErrors() {
  QFETCH(QString, path);
  QFETCH(int, error);
  QFETCH(QString, setUp);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString target = QDir::isAbsolutePath(path) ? path : folder.filePath(path);
  const QByteArray oldBytes = "old contents\r\n";
  if (setUp == "link to /dev/full") QVERIFY(QFile::link(QStringLiteral("/dev/full"), target));
  if (setUp == "read-only file") {
    QVERIFY(WriteFile(target, oldBytes));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  }
  if (setUp == "folder") QVERIFY(QDir(folder.path()).mkdir(path));
  // Taken after the set-up, so the link, the old file or the folder made above counts as already
  // present when the listings are compared.
  const QStringList entriesBefore =
      QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  SmallRun run;
  QVERIFY(run.result.has_value());
  CResultDlg dlg;
  dlg.SetResult(&*run.result);
  dlg.SetReportText(run.texts.plain);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));

  SeenBox seen;
  // Must exist before SaveTo, which stays inside the error box until somebody answers it. The
  // box's title, icon, text and buttons are kept in seen for the checks below.
  CModalAnswerer answerer({combicalc::test::AnswerBox(seen, QStringLiteral("确定"))});
  QVERIFY(!dlg.SaveTo(target));

  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QCOMPARE(seen.title, QStringLiteral("错误"));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  // Both values go into one arg() call, which replaces the markers in a single pass. With two
  // chained calls, a path that itself contained "%2" would be filled in wrongly.
  QCOMPARE(seen.text, QStringLiteral("无法保存文件“%1”：%2").arg(target, SystemReason(error)));
  QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
  QVERIFY(dlg.isVisible());

  // Nothing was left behind, and what was there is unchanged.
  QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
  if (setUp == "read-only file") QCOMPARE(ReadFile(target), oldBytes);
  if (setUp == "folder") QVERIFY(QFileInfo(target).isDir());
  // The device must still be a character device. A save that removed its target, or renamed a new
  // file over it, would leave something else in its place.
  if (path == "/dev/full") {
    struct stat st {};
    QCOMPARE(::stat("/dev/full", &st), 0);
    QVERIFY(S_ISCHR(st.st_mode));
  }
}

void ResultDlgTest::tableSavesInTheBackground_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("during");  // 0 nothing, 1 取消, 2 返回

  QTest::newRow("xlsx written while the dialog works") << "lib.xlsx" << 0;
  QTest::newRow("csv written while the dialog works") << "lib.csv" << 0;
  QTest::newRow("xlsx: 取消 keeps the old file") << "lib.xlsx" << 1;
  QTest::newRow("tsv: 取消 keeps the old file") << "lib.tsv" << 1;
  QTest::newRow("xlsx: 返回 stops the writing, then closes") << "lib.xlsx" << 2;
}

// A table is written on a worker thread: meanwhile the dialog handles its
// events (全选 and 复制 work), shows the progress and 取消 and keeps 另存为...
// off. 取消, or closing the dialog, stops the writing with the old file whole,
// no temporary file and no box.
void ResultDlgTest::tableSavesInTheBackground() {
  QFETCH(QString, name);
  QFETCH(int, during);

  SmallRun small;
  QVERIFY(small.result.has_value());
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString target = folder.filePath(name);
  // The short old text shows afterwards whether the file was replaced: a finished table starts
  // with other bytes, and a stopped one must leave "old".
  QVERIFY(WriteFile(target, "old"));
  CResultDlg dlg;
  dlg.SetResult(&*small.result);
  dlg.SetReportText(small.texts.plain);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  const auto* bar = dlg.findChild<combicalc::CCaptionProgressCtrl*>(ControlName(ResultControlId::SaveProgress));
  QPushButton* cancel = Button(dlg, ResultControlId::CancelSave);
  QVERIFY(bar != nullptr && cancel != nullptr);
  QVERIFY(!bar->isVisible() && !cancel->isVisible());

  // Queued before the save: it runs in the save's event loop, before the work starts.
  QStringList seen;
  // SaveTo does not return until the saving is over, so the checks and clicks meant for the time
  // in between must be queued first. The function captures locals by reference, which works
  // because it runs before SaveTo returns.
  QMetaObject::invokeMethod(
      &dlg,
      [&] {
        // Each check that holds adds a word instead of using QVERIFY, which would leave this
        // function only. The list compared below then shows which check was missed.
        if (dlg.IsSaving()) seen << "saving";
        if (bar->isVisible() && cancel->isVisible()) seen << "progress";
        if (!Button(dlg, ResultControlId::SaveAs)->isEnabled()) seen << "另存为 off";
        QTest::mouseClick(Button(dlg, ResultControlId::SelectAll), Qt::LeftButton);
        QTest::mouseClick(Button(dlg, ResultControlId::Copy), Qt::LeftButton);
        if (QGuiApplication::clipboard()->text() == combicalc::GbkToQString(small.texts.plain)) seen << "copied";
        if (during == 1) QTest::mouseClick(cancel, Qt::LeftButton);
        if (during == 2) QTest::mouseClick(Button(dlg, ResultControlId::Back), Qt::LeftButton);
      },
      Qt::QueuedConnection);
  // Gets no answers, because no box is expected, neither after success nor after a cancelled save.
  CModalAnswerer noBox;
  const bool saved = dlg.SaveTo(target);

  // The extra parentheses are needed: without them the preprocessor would take the commas inside
  // the braces as separators of macro arguments.
  QCOMPARE(seen, (QStringList{"saving", "progress", "另存为 off", "copied"}));
  QVERIFY2(noBox.Clean(), qPrintable(noBox.Report()));
  // Stopping counts as not saved, so SaveTo returns false although no error is reported.
  QCOMPARE(saved, during == 0);
  QVERIFY(!dlg.IsSaving());
  QVERIFY(!bar->isVisible() && !cancel->isVisible());
  QVERIFY(Button(dlg, ResultControlId::SaveAs)->isEnabled());
  QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
  if (saved) {
    // An xlsx file is a ZIP archive and starts with "PK"; the csv file starts with the UTF-8 byte
    // order mark. The tsv row is cancelled and does not come here.
    QVERIFY(ReadFile(target).startsWith(name.endsWith("xlsx") ? QByteArray("PK") : QByteArray("\xEF\xBB\xBF")));
    // The bar counted every product.
    QCOMPARE(bar->Upper(), 4);
    QCOMPARE(bar->Position(), 4);
  } else {
    QCOMPARE(ReadFile(target), QByteArray("old"));
  }
  // 取消 ends the writing and leaves the dialog open, while 返回 does both: it stops the writing and
  // closes the dialog as rejected.
  QCOMPARE(dlg.isVisible(), during != 2);
  if (during == 2) QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void ResultDlgTest::enterInViewPressesBack() {
  CResultDlg dlg;
  dlg.SetReportText(Gbk(kPlain));
  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    if (modal != &dlg) {
      self.Fail(QStringLiteral("the result dialog is not the modal window"));
      modal->close();
      return;
    }
    // 全选 takes the focus when clicked; then the view gets it back.
    QTest::mouseClick(Button(dlg, ResultControlId::SelectAll), Qt::LeftButton);
    combicalc::CReportView* view = dlg.View();
    // A plain click into the text clears the selection made by 全选, which the HasSelection check
    // below confirms.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->CellRect({3, 2}).center());
    view->setFocus(Qt::MouseFocusReason);
    if (!view->hasFocus()) self.Fail(QStringLiteral("the view has no focus"));
    if (view->HasSelection()) self.Fail(QStringLiteral("the click kept the selection"));
    // Enter in the view works through the dialog's default button, so 返回 must still be the default
    // after 全选 was clicked.
    if (!Button(dlg, ResultControlId::Back)->isDefault()) self.Fail(QStringLiteral("返回 is not the default button"));
    QTest::keyClick(view, Qt::Key_Return);
    if (dlg.isVisible()) {
      self.Fail(QStringLiteral("Enter in the view left the dialog open"));
      // Closes the dialog by hand after the failure is recorded; otherwise exec() would never
      // return and the test would hang.
      dlg.reject();
    }
  }});
  QCOMPARE(dlg.exec(), int(QDialog::Rejected));
  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QVERIFY(!dlg.View()->HasSelection());
  // Neither selecting nor pressing Enter may touch the clipboard.
  QCOMPARE(QGuiApplication::clipboard()->text(), kSentinel);
}

void ResultDlgTest::copyAsTableRoundTrips_data() {
  QTest::addColumn<int>("run");  // 0 numbered, three parts; 1 unnumbered, two parts, one product not weighed
  QTest::addColumn<bool>("all");
  QTest::addColumn<ReportPos>("from");
  QTest::addColumn<ReportPos>("to");
  QTest::addColumn<QList<int>>("rows");  // the product rows expected under the header row

  QTest::newRow("numbered, three parts, everything")
      << 0 << true << ReportPos{} << ReportPos{} << QList<int>{1, 2, 3, 4};
  QTest::newRow("numbered, part of two product lines")
      << 0 << false << ReportPos{4, 30} << ReportPos{5, 3} << QList<int>{2, 3};
  QTest::newRow("numbered, from the top rule into the first product")
      << 0 << false << ReportPos{0, 0} << ReportPos{3, 1} << QList<int>{1};
  QTest::newRow("numbered, the head line alone") << 0 << false << ReportPos{1, 0} << ReportPos{1, 5} << QList<int>{};
  QTest::newRow("unnumbered, two parts, one not weighed, everything")
      << 1 << true << ReportPos{} << ReportPos{} << QList<int>{1, 2, 3, 4};
  QTest::newRow("unnumbered, the last product") << 1 << false << ReportPos{6, 2} << ReportPos{6, 4} << QList<int>{4};
}

// 复制为表格 gives the rows of the selected products as the table files hold
// them: the header row, whatever is selected, and the columns in their order.
void ResultDlgTest::copyAsTableRoundTrips() {
  QFETCH(int, run);
  QFETCH(bool, all);
  QFETCH(ReportPos, from);
  QFETCH(ReportPos, to);
  QFETCH(QList<int>, rows);

  // Lets the run be built by either constructor depending on the row. emplace builds it in place,
  // so the fake dialog and the model it was made from are never moved apart.
  std::optional<SmallRun> small;
  if (run == 0) {
    small.emplace();
  } else {
    // Two templates and two entries of block one give 2 × 2 = 4 products again, this time without
    // numbers and without a third part.
    small.emplace(std::vector<const char*>{"H2O", "HO"}, std::vector<const char*>{"O", "NH3"},
                  std::vector<const char*>{}, false, "模板分子 + 构件单元一 —> 组合分子");
  }
  QVERIFY(small->result.has_value());
  QCOMPARE(small->result->RowCount(), 4);
  // The library as a TSV file: the header line, then product n on line n.
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const std::string tsvPath = QFile::encodeName(folder.filePath(QStringLiteral("t.tsv"))).toStdString();
  combicalc::CFileFault fault;
  // Writes the table directly, without the dialog, to have an independent reference for what the
  // clipboard should hold.
  QVERIFY(combicalc::WriteTableFile(*small->result, combicalc::TableFormat::Tsv, tsvPath, fault));
  QFile tsvFile(QString::fromStdString(tsvPath));
  QVERIFY(tsvFile.open(QIODevice::ReadOnly));
  const QStringList tsvLines = QString::fromUtf8(tsvFile.readAll()).split(QStringLiteral("\r\n"));

  CResultDlg dlg;
  dlg.SetResult(&*small->result);
  dlg.SetReportText(small->texts.plain);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  combicalc::CReportView* view = dlg.View();
  if (all) {
    QTest::mouseClick(Button(dlg, ResultControlId::SelectAll), Qt::LeftButton);
  } else {
    view->Select(from, to);
  }
  // Sent to the view itself, because the 全选 button may have the focus after its click.
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);

  // The clipboard keeps ownership of this object; it must not be deleted, and it is valid until
  // the clipboard changes.
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  QVERIFY(copied->hasHtml());
  QString expected = tsvLines[0] + QStringLiteral("\r\n");
  for (const int row : rows) expected += tsvLines[row] + QStringLiteral("\r\n");
  QCOMPARE(copied->text(), expected);
  // The HTML table holds the same cells.
  QCOMPARE(HtmlCells(copied->html()), SplitTsv(copied->text()));
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the moc
// output, required in this place because the Q_OBJECT class is defined in a source file and not in
// a header.
QTEST_MAIN(ResultDlgTest)
#include "resultdlg_test.moc"
