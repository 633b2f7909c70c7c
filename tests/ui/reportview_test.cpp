#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "io/gbk.h"
#include "ui/gbkstring.h"
#include "ui/reportview.h"
#include "view/tabletext.h"

using combicalc::CReportView;
using combicalc::ReportPos;

Q_DECLARE_METATYPE(combicalc::ReportPos)

namespace combicalc {
// Lets QCOMPARE print positions.
char* toString(const ReportPos& pos) {
  return qstrdup(
      QByteArray("{" + QByteArray::number(pos.line) + ", " + QByteArray::number(pos.byte) + "}").constData());
}
}  // namespace combicalc

namespace {

std::string Gbk(const QString& text) { return combicalc::QStringToGbk(text); }

QByteArray Bytes(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

QFont ReportFont(const QStringList& families = {QStringLiteral("WenQuanYi Zen Hei")}, int pixelSize = 14) {
  QFont font(families);
  font.setPixelSize(pixelSize);
  return font;
}

// A small report with a Chinese header, rows, and a line mixing double-byte and
// single-byte characters: 中(0-1) 文(2-3) a(4) b(5) 中(6-7) c(8) d(9).
QString SmallReport() {
  return QStringLiteral(
      "序号  分子式      分子量\r\n"
      "   1  C2H5NO2    75.0666\r\n"
      "中文ab中cd\r\n"
      "   2  CH4O       32.0419\r\n");
}

// A viewport point on line `line`, `column` cells (fractions allowed) right of
// the left edge of column 0.
QPoint CellPoint(const CReportView& view, std::size_t line, double column) {
  const QRect row = view.CellRect({line, 0});
  return QPoint(view.ColumnX(0) + static_cast<int>(std::lround(column * view.CellWidth())), row.center().y());
}

// True when some pixel of `area` differs from the background colour.
bool HasInk(const QImage& image, const QRect& area, const QColor& background) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background) return true;
    }
  }
  return false;
}

// The smallest rectangle holding every pixel of `area` that differs from the background.
QRect InkBounds(const QImage& image, const QRect& area, const QColor& background) {
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// The viewport as painted, at one image pixel per widget pixel.
QImage GrabViewport(CReportView& view) {
  QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image;
}

std::string NumberedLines(int count) {
  std::string report;
  for (int i = 0; i < count; ++i) report += "line " + std::to_string(i) + "\r\n";
  return report;
}

// The view as most tests drive it: a report, a font, a size, shown on screen.
// Call Exposed() before sending input.
class ShownView {
 public:
  explicit ShownView(std::string report, QSize size = {640, 200}, const QFont& font = ReportFont()) {
    view.setFont(font);
    view.resize(size);
    view.SetReport(std::move(report));
    view.show();
  }
  [[nodiscard]] bool Exposed() { return QTest::qWaitForWindowExposed(&view); }
  // A viewport point on line `line`, `column` cells right of the left edge of column 0.
  QPoint At(std::size_t line, double column) const { return CellPoint(view, line, column); }
  QByteArray Selected() const { return Bytes(view.SelectedBytes()); }

  CReportView view;
};

}  // namespace

class ReportViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }
  void cleanup() { QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a test left a window open"); }

  void lineAccess();
  void scrollBars_data();
  void scrollBars();
  void scrollToEndShowsLastLine();
  void selectAndCopy_data();
  void selectAndCopy();
  void copyOfBytesGbkCannotRead();
  void pasteWithoutMemoryGetsNothing();
  void mouseSelection_data();
  void mouseSelection();
  void dragBeyondEdgeScrolls();
  void wordSelection_data();
  void wordSelection();
  void keyboardSelection_data();
  void keyboardSelection();
  void pageKeysMoveByVisibleRows();
  void selectLinesScrollsToTheFirst_data();
  void selectLinesScrollsToTheFirst();
  void copyAsTable_data();
  void copyAsTable();
  void contextMenu_data();
  void contextMenu();
  void hitTestStopsOnCharacterBoundaries();
  void gridAlignsColumns_data();
  void gridAlignsColumns();
  void selectionColoursFollowFocus_data();
  void selectionColoursFollowFocus();
  void zeroAndLetterOArePlainlyApart();
  void dashesAndRulesAreUnbroken();
};

void ReportViewTest::lineAccess() {
  // The line index itself is the model's (view_tests); the view hands it on.
  CReportView view;
  const std::string report = Gbk(QStringLiteral("序号 分子量\r\n  1 186.1940\r\n"));
  view.SetReport(report);
  QCOMPARE(Bytes(view.Report()), Bytes(report));
  QCOMPARE(view.LineCount(), std::size_t{2});
  QCOMPARE(QByteArray::fromStdString(std::string(view.Line(1))), QByteArray("  1 186.1940"));
  QCOMPARE(view.ColumnCount(), std::size_t{12});
}

void ReportViewTest::scrollBars_data() {
  QTest::addColumn<int>("lineCount");
  QTest::addColumn<int>("lineLength");
  QTest::addColumn<bool>("verticalEnabled");
  QTest::addColumn<bool>("horizontalEnabled");

  QTest::newRow("empty report") << 0 << 0 << false << false;
  QTest::newRow("fits") << 3 << 10 << false << false;
  QTest::newRow("more lines than fit") << 200 << 10 << true << false;
  QTest::newRow("a line wider than the view") << 3 << 300 << false << true;
}

void ReportViewTest::scrollBars() {
  QFETCH(int, lineCount);
  QFETCH(int, lineLength);
  QFETCH(bool, verticalEnabled);
  QFETCH(bool, horizontalEnabled);

  std::string report;
  for (int i = 0; i < lineCount; ++i) report += std::string(static_cast<std::size_t>(lineLength), 'x') + "\r\n";
  ShownView shown(std::move(report), {400, 300}, ReportFont());
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;

  QVERIFY(view.verticalScrollBar()->isVisible());
  QVERIFY(view.horizontalScrollBar()->isVisible());
  QCOMPARE(view.verticalScrollBar()->isEnabled(), verticalEnabled);
  QCOMPARE(view.horizontalScrollBar()->isEnabled(), horizontalEnabled);
}

void ReportViewTest::scrollToEndShowsLastLine() {
  constexpr int kLines = 100000;
  // The last line is wider than the view, so Ctrl+End also scrolls sideways.
  std::string report = NumberedLines(kLines - 1) + std::string(150, '.') + "end";
  ShownView shown(std::move(report), {400, 300}, ReportFont());
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;

  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);

  const std::size_t last = kLines - 1;
  QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  const QRect lastRow = view.CellRect({last, 0});
  QVERIFY(lastRow.top() >= 0);
  QVERIFY(lastRow.bottom() < view.viewport()->height());
  QCOMPARE(view.PositionAt(QPoint(view.viewport()->width() / 2, lastRow.center().y())).line, last);
  const QRect endCell = view.CellRect({last, 152});  // the "d" of "end"
  QVERIFY(view.viewport()->rect().contains(endCell));
  const QImage image = GrabViewport(view);
  QVERIFY(HasInk(image, endCell, view.palette().color(QPalette::Base)));
}

void ReportViewTest::selectAndCopy_data() {
  QTest::addColumn<QString>("report");
  QTest::addColumn<bool>("all");
  QTest::addColumn<ReportPos>("from");
  QTest::addColumn<ReportPos>("to");
  QTest::addColumn<QString>("expected");

  const QString small = SmallReport();
  QTest::newRow("all of a report with Chinese") << small << true << ReportPos{} << ReportPos{} << small;
  // Characters of two UTF-8 bytes beside ASCII and three-byte ones.
  const QString twoByte = QStringLiteral("α-C2H5 × 2 · β—>Ω\r\n");
  QTest::newRow("Greek and signs") << twoByte << true << ReportPos{} << ReportPos{} << twoByte;
  const QString noLineEnd = QStringLiteral("序号 分子量\r\n  1 186.1940");
  QTest::newRow("all, last line without line end") << noLineEnd << true << ReportPos{} << ReportPos{} << noLineEnd;
  QTest::newRow("part across a line end")
      << small << false << ReportPos{1, 17} << ReportPos{2, 6} << QStringLiteral("75.0666\r\n中文ab");

  // Larger than the blocks Copy converts at a time.
  QStringList lines;
  for (int i = 0; i < 40000; ++i) {
    lines << QStringLiteral("%1    %2+%3+1—>%2%3  构建单元 C2H5NO2 + C3H7NO2 —> C5H10N2O3 %4")
                 .arg(i, 6)
                 .arg(i % 99 + 1)
                 .arg(i % 7 + 1)
                 .arg(146.1445 + i % 100, 0, 'f', 4);
  }
  const QString large = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  QTest::newRow("all of a report larger than a conversion block")
      << large << true << ReportPos{} << ReportPos{} << large;
  const QStringList middle = lines.mid(11, 30000 - 11);
  QTest::newRow("part of a large report, starting mid-line")
      << large << false << ReportPos{10, 3} << ReportPos{30000, 2}
      << lines[10].mid(3) + QStringLiteral("\r\n") + middle.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
             lines[30000].left(2);
}

// A report as lines made on demand, from a text whose lines end in CR LF.
class CStringLines : public combicalc::IReportLines {
 public:
  explicit CStringLines(std::string text) : m_text(std::move(text)) {
    for (size_t at = 0; at < m_text.size(); at = m_text.find('\n', at) + 1) m_starts.push_back(at);
  }
  const std::vector<size_t>& LineStarts() const override { return m_starts; }
  size_t Size() const override { return m_text.size(); }
  void AppendLines(size_t first, size_t count, std::string& out) const override {
    const size_t end = first + count < m_starts.size() ? m_starts[first + count] : m_text.size();
    out.append(m_text, m_starts[first], end - m_starts[first]);
  }

 private:
  std::string m_text;
  std::vector<size_t> m_starts;
};

void ReportViewTest::selectAndCopy() {
  QFETCH(QString, report);
  QFETCH(bool, all);
  QFETCH(ReportPos, from);
  QFETCH(ReportPos, to);
  QFETCH(QString, expected);

  // Kept as text, and (when every line ends) as lines made on demand. The
  // copy is read after the view is gone (lines made on demand are made when
  // the clipboard is asked): as a QString, and as the UTF-8 bytes another
  // program receives.
  for (const bool made : {false, true}) {
    if (made && !report.endsWith(QStringLiteral("\r\n"))) continue;
    {
      CReportView view;
      if (made) {
        view.SetLines(std::make_shared<CStringLines>(Gbk(report)));
      } else {
        view.SetReport(Gbk(report));
      }
      if (all) {
        view.SelectAll();
        QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(report)));
      } else {
        view.Select(from, to);
      }
      QVERIFY(view.HasSelection());
      view.Copy();
    }

    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied != nullptr);
    QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
    QVERIFY(copied->hasText());
    QCOMPARE(copied->text(), expected);
    QCOMPARE(copied->data(QStringLiteral("text/plain")), expected.toUtf8());
    // Asked again, the same text.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  }
}

// Bytes that make no GBK character are copied as the conversion of the whole
// text takes them: a lead byte before a byte that cannot follow it, a pair GBK
// does not assign, a byte that leads nothing, a lead byte at a line's end.
// A paste that finds no memory for the text of lines made on demand gets
// nothing, and the program goes on.
void ReportViewTest::pasteWithoutMemoryGetsNothing() {
  class CLinesWithoutMemory : public CStringLines {
   public:
    using CStringLines::CStringLines;
    void AppendLines(size_t, size_t, std::string&) const override { throw std::bad_alloc(); }
  };
  CReportView view;
  view.SetLines(std::make_shared<CLinesWithoutMemory>(std::string("  1 H2O\r\n  2 CH4\r\n")));
  view.SelectAll();
  view.Copy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  QVERIFY(copied->text().isEmpty());
  QVERIFY(copied->data(QStringLiteral("text/plain")).isEmpty());
}

void ReportViewTest::copyOfBytesGbkCannotRead() {
  const std::string report = Gbk("中文 ") +
                             "\x81\x7F A\xA2\xA0"
                             "B\xFF\x80" +
                             Gbk("—>") + "\xD6\r\n" + Gbk("━") + "\x81\r\n";
  for (const bool made : {false, true}) {
    CReportView view;
    if (made) {
      view.SetLines(std::make_shared<CStringLines>(report));
    } else {
      view.SetReport(report);
    }
    view.SelectAll();
    view.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), combicalc::GbkToQString(report));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
             combicalc::GbkToQString(report).toUtf8());
  }
}

void ReportViewTest::mouseSelection_data() {
  QTest::addColumn<int>("pressLine");
  QTest::addColumn<double>("pressColumn");
  QTest::addColumn<int>("releaseLine");
  QTest::addColumn<double>("releaseColumn");
  QTest::addColumn<bool>("shiftClick");
  QTest::addColumn<QString>("expected");

  // How pixels become places and presses become selections; the rounding at
  // every kind of character is the model's (view_tests). Columns are in cells
  // from the left edge of column 0; x.25 lies in the left quarter of cell x.
  // Line 2 is 中文ab中cd.
  QTest::newRow("drag within a line") << 1 << 6.25 << 1 << 13.25 << false << QStringLiteral("C2H5NO2");
  QTest::newRow("drag backwards across a line end")
      << 2 << 4.25 << 1 << 17.25 << false << QStringLiteral("75.0666\r\n中文");
  QTest::newRow("drag past the end of a line") << 1 << 17.25 << 1 << 60.0 << false << QStringLiteral("75.0666");
  QTest::newRow("press in the right half of a double-byte character")
      << 2 << 1.25 << 2 << 5.25 << false << QStringLiteral("文a");
  QTest::newRow("shift+click extends the selection")
      << 1 << 6.25 << 3 << 6.25 << true << QStringLiteral("C2H5NO2    75.0666\r\n中文ab中cd\r\n   2  ");
}

void ReportViewTest::mouseSelection() {
  QFETCH(int, pressLine);
  QFETCH(double, pressColumn);
  QFETCH(int, releaseLine);
  QFETCH(double, releaseColumn);
  QFETCH(bool, shiftClick);
  QFETCH(QString, expected);

  ShownView shown(Gbk(SmallReport()));
  QVERIFY(shown.Exposed());
  QSignalSpy selectionChanged(&shown.view, &CReportView::SelectionChanged);

  const QPoint press = shown.At(static_cast<std::size_t>(pressLine), pressColumn);
  const QPoint release = shown.At(static_cast<std::size_t>(releaseLine), releaseColumn);
  QWidget* viewport = shown.view.viewport();
  if (shiftClick) {
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, release);
  } else {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, release);
  }

  QCOMPARE(shown.Selected(), Bytes(Gbk(expected)));
  QVERIFY(!selectionChanged.isEmpty());
}

void ReportViewTest::dragBeyondEdgeScrolls() {
  ShownView shown(NumberedLines(1000), {400, 300}, ReportFont());
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;

  QWidget* viewport = view.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, CellPoint(view, 0, 0.25));
  QTest::mouseMove(viewport, QPoint(viewport->width() / 2, viewport->height() + 3 * view.LineHeight()));
  // The view keeps scrolling while the pointer stays below it, and the selection follows.
  QTRY_VERIFY(view.verticalScrollBar()->value() >= 20);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier,
                      QPoint(viewport->width() / 2, viewport->height() + 3 * view.LineHeight()));
  const int top = view.verticalScrollBar()->value();
  QVERIFY(view.SelectionEnd().line >= static_cast<std::size_t>(top));
  QCOMPARE(view.SelectionStart(), (ReportPos{0, 0}));
  // Released: no more scrolling.
  QSignalSpy scrolled(view.verticalScrollBar(), &QScrollBar::valueChanged);
  QVERIFY(!scrolled.wait(200));
  QCOMPARE(view.verticalScrollBar()->value(), top);
}

void ReportViewTest::wordSelection_data() {
  QTest::addColumn<int>("line");
  QTest::addColumn<double>("column");
  QTest::addColumn<QString>("expected");

  // The word classes are the model's (view_tests); these rows follow a double
  // click from the pixel to the word.
  QTest::newRow("a number with its decimal point") << 1 << 20.5 << QStringLiteral("75.0666");
  QTest::newRow("double-byte characters") << 2 << 3.5 << QStringLiteral("中文");
  QTest::newRow("beside the text: nothing") << 1 << 40.5 << QString();
}

void ReportViewTest::wordSelection() {
  QFETCH(int, line);
  QFETCH(double, column);
  QFETCH(QString, expected);

  ShownView shown(Gbk(SmallReport()));
  QVERIFY(shown.Exposed());

  const QPoint point = shown.At(static_cast<std::size_t>(line), column);
  QWidget* viewport = shown.view.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);

  QCOMPARE(shown.Selected(), Bytes(Gbk(expected)));
}

void ReportViewTest::keyboardSelection_data() {
  QTest::addColumn<ReportPos>("caret");
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<QString>("expected");

  // One row per key the view maps to a caret move; the moves themselves, at
  // line ends and double-byte characters, are the model's (view_tests).
  const QKeyCombination shiftRight = Qt::SHIFT | Qt::Key_Right;
  QTest::newRow("shift+right") << ReportPos{2, 0} << QKeySequence(shiftRight) << QStringLiteral("中");
  QTest::newRow("shift+left") << ReportPos{2, 8} << QKeySequence(Qt::SHIFT | Qt::Key_Left) << QStringLiteral("中");
  QTest::newRow("shift+end") << ReportPos{1, 6} << QKeySequence(Qt::SHIFT | Qt::Key_End)
                             << QStringLiteral("C2H5NO2    75.0666");
  QTest::newRow("shift+home") << ReportPos{1, 6} << QKeySequence(Qt::SHIFT | Qt::Key_Home) << QStringLiteral("   1  ");
  QTest::newRow("shift+down keeps the column across a shorter line")
      << ReportPos{1, 13} << QKeySequence(Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down)
      << QStringLiteral("    75.0666\r\n中文ab中cd\r\n   2  CH4O   ");
  QTest::newRow("shift+up") << ReportPos{3, 6} << QKeySequence(Qt::SHIFT | Qt::Key_Up)
                            << QStringLiteral("中cd\r\n   2  ");
  QTest::newRow("ctrl+shift+end goes to the end of the last line")
      << ReportPos{2, 8} << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End)
      << QStringLiteral("cd\r\n   2  CH4O       32.0419");
  QTest::newRow("ctrl+shift+home") << ReportPos{1, 3} << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home)
                                   << QStringLiteral("序号  分子式      分子量\r\n   ");
  QTest::newRow("ctrl+a selects the whole report")
      << ReportPos{1, 3} << QKeySequence(Qt::CTRL | Qt::Key_A) << SmallReport();
  QTest::newRow("a move without shift drops the selection")
      << ReportPos{1, 3} << QKeySequence(shiftRight, QKeyCombination(Qt::Key_Right)) << QString();
  QTest::newRow("typing changes nothing")
      << ReportPos{1, 3}
      << QKeySequence(shiftRight, QKeyCombination(Qt::Key_X), QKeyCombination(Qt::Key_Delete),
                      QKeyCombination(Qt::Key_Backspace))
      << QStringLiteral("1");
}

void ReportViewTest::keyboardSelection() {
  QFETCH(ReportPos, caret);
  QFETCH(QKeySequence, keys);
  QFETCH(QString, expected);

  ShownView shown(Gbk(SmallReport()));
  QVERIFY(shown.Exposed());
  shown.view.Select(caret, caret);

  QTest::keySequence(&shown.view, keys);
  // Enter is not the view's: it goes on to the parent (a dialog's default button).
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&shown.view, &enter);
  QVERIFY(!enter.isAccepted());

  QCOMPARE(shown.Selected(), Bytes(Gbk(expected)));
  QCOMPARE(Bytes(shown.view.Report()), Bytes(Gbk(SmallReport())));
}

void ReportViewTest::pageKeysMoveByVisibleRows() {
  ShownView shown(NumberedLines(1000), {400, 300}, ReportFont());
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;
  const auto rows = static_cast<std::size_t>(view.viewport()->height() / view.LineHeight());
  view.Select({2, 1}, {2, 1});

  QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
  QCOMPARE(view.SelectionStart(), (ReportPos{2, 1}));
  QCOMPARE(view.SelectionEnd(), (ReportPos{2 + rows, 1}));
  QCOMPARE(view.verticalScrollBar()->value(), static_cast<int>(rows));

  QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
  QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
  QCOMPARE(view.SelectionEnd(), (ReportPos{2 + rows, 1}));
  QVERIFY(view.viewport()->rect().contains(view.CellRect(view.SelectionEnd())));
}

void ReportViewTest::selectLinesScrollsToTheFirst_data() {
  QTest::addColumn<int>("scrolledTo");
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("last");
  QTest::addColumn<int>("expectedFirst");  // the first line selected
  QTest::addColumn<int>("expectedLast");

  QTest::newRow("below the visible lines") << 0 << 500 << 502 << 500 << 502;
  QTest::newRow("above the visible lines") << 900 << 20 << 20 << 20 << 20;
  QTest::newRow("given backwards") << 0 << 702 << 700 << 700 << 702;
  QTest::newRow("beyond the last line") << 0 << 998 << 5000 << 998 << 999;
}

void ReportViewTest::selectLinesScrollsToTheFirst() {
  QFETCH(int, scrolledTo);
  QFETCH(int, first);
  QFETCH(int, last);
  QFETCH(int, expectedFirst);
  QFETCH(int, expectedLast);

  const std::string report = NumberedLines(1000);
  ShownView shown(report, {400, 300});
  QVERIFY(shown.Exposed());
  shown.view.horizontalScrollBar()->setValue(3);
  shown.view.verticalScrollBar()->setValue(scrolledTo);
  QSignalSpy selectionChanged(&shown.view, &CReportView::SelectionChanged);

  shown.view.SelectLines(static_cast<std::size_t>(first), static_cast<std::size_t>(last));

  std::string expected;
  for (int i = expectedFirst; i <= expectedLast; ++i) expected += "line " + std::to_string(i) + "\r\n";
  QCOMPARE(shown.Selected(), Bytes(expected));
  QCOMPARE(selectionChanged.count(), 1);
  const QRect firstCell = shown.view.CellRect({static_cast<std::size_t>(expectedFirst), 0});
  QVERIFY(shown.view.viewport()->rect().contains(firstCell));
  QCOMPARE(shown.view.horizontalScrollBar()->value(), 0);
}

// A table source that records the lines it was asked for and gives each a row
// of two fields: the line's number and its text, with one field holding markup.
struct RecordingSource {
  void operator()(std::size_t first, std::size_t last, combicalc::CTableText& table) const {
    *asked = {first, last};
    for (std::size_t line = first; line <= last; ++line) {
      table.Field(std::to_string(line));
      table.Field(std::string(view->Line(line)) + (line == first ? "<&>" : ""));
      table.EndRow();
    }
  }
  const CReportView* view;
  std::pair<std::size_t, std::size_t>* asked;
};

void ReportViewTest::copyAsTable_data() {
  QTest::addColumn<QString>("how");  // "keys", "menu", or "plain copy"
  QTest::addColumn<bool>("withSource");
  QTest::addColumn<ReportPos>("from");
  QTest::addColumn<ReportPos>("to");
  QTest::addColumn<QString>("tsv");  // empty: the clipboard keeps what it had

  QTest::newRow("Ctrl+Shift+C, part of two lines")
      << "keys" << true << ReportPos{1, 20} << ReportPos{2, 2}
      << QStringLiteral("1\t   1  C2H5NO2    75.0666<&>\r\n2\t中文ab中cd\r\n");
  QTest::newRow("context menu, a selection ending at a line start")
      << "menu" << true << ReportPos{3, 0} << ReportPos{4, 0} << QStringLiteral("3\t   2  CH4O       32.0419<&>\r\n");
  QTest::newRow("Ctrl+Shift+C without a source") << "keys" << false << ReportPos{1, 0} << ReportPos{2, 2} << QString();
  QTest::newRow("Ctrl+Shift+C with nothing selected")
      << "keys" << true << ReportPos{1, 3} << ReportPos{1, 3} << QString();
  QTest::newRow("Ctrl+C still copies plain text")
      << "plain copy" << true << ReportPos{1, 20} << ReportPos{2, 2} << QStringLiteral("0666\r\n中");
}

void ReportViewTest::copyAsTable() {
  QFETCH(QString, how);
  QFETCH(bool, withSource);
  QFETCH(ReportPos, from);
  QFETCH(ReportPos, to);
  QFETCH(QString, tsv);

  const QString before = QStringLiteral("clipboard before the test");
  QGuiApplication::clipboard()->setText(before);
  ShownView shown(Gbk(SmallReport()));
  QVERIFY(shown.Exposed());
  std::pair<std::size_t, std::size_t> asked{99, 99};
  if (withSource) shown.view.SetTableSource(RecordingSource{&shown.view, &asked});
  shown.view.Select(from, to);

  if (how == "keys") {
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  } else if (how == "plain copy") {
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
  } else {
    // A right click on the view opens its menu.
    const QPoint point = shown.At(1, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, shown.view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(shown.view.viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.at(1)->text(), QStringLiteral("复制为表格"));
    actions.at(1)->trigger();
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  if (tsv.isEmpty()) {
    QCOMPARE(copied->text(), before);
    return;
  }
  QCOMPARE(copied->text(), tsv);
  if (how == "plain copy") {
    QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
    QCOMPARE(asked, (std::pair<std::size_t, std::size_t>{99, 99}));
    return;
  }
  QCOMPARE(asked.first, from.line);
  QVERIFY(copied->hasHtml());
  const QString html = copied->html();
  // One row per line asked for, the markup of the field escaped.
  QCOMPARE(html.count(QStringLiteral("<tr>")), static_cast<qsizetype>(asked.second - asked.first + 1));
  QVERIFY2(html.contains(QStringLiteral("&lt;&amp;&gt;</td></tr>")), qPrintable(html));
}

void ReportViewTest::contextMenu_data() {
  QTest::addColumn<bool>("empty");
  QTest::addColumn<bool>("selected");
  QTest::addColumn<bool>("withSource");
  QTest::addColumn<QList<bool>>("enabled");  // 复制, 复制为表格, 全选

  QTest::newRow("nothing selected") << false << false << true << QList<bool>{false, false, true};
  QTest::newRow("selected, no table source") << false << true << false << QList<bool>{true, false, true};
  QTest::newRow("selected, with a table source") << false << true << true << QList<bool>{true, true, true};
  QTest::newRow("empty report") << true << false << true << QList<bool>{false, false, false};
}

void ReportViewTest::contextMenu() {
  QFETCH(bool, empty);
  QFETCH(bool, selected);
  QFETCH(bool, withSource);
  QFETCH(QList<bool>, enabled);

  CReportView view;
  view.SetReport(empty ? std::string() : Gbk(SmallReport()));
  std::pair<std::size_t, std::size_t> asked;
  if (withSource) view.SetTableSource(RecordingSource{&view, &asked});
  if (selected) view.Select({1, 0}, {1, 4});

  std::unique_ptr<QMenu> menu(view.CreateContextMenu());
  QList<QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) actions << action;
  }
  QCOMPARE(actions.size(), 3);
  QCOMPARE(actions[0]->text(), QStringLiteral("复制"));
  QCOMPARE(actions[1]->text(), QStringLiteral("复制为表格"));
  QCOMPARE(actions[2]->text(), QStringLiteral("全选"));
  QCOMPARE(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  for (int i = 0; i < 3; ++i) QCOMPARE(actions[i]->isEnabled(), enabled[i]);

  if (!empty) {
    actions[2]->trigger();
    QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(SmallReport())));
  }
}

void ReportViewTest::hitTestStopsOnCharacterBoundaries() {
  ShownView shown(Gbk(QStringLiteral("中中中a")) + "\x81 " + Gbk(QStringLiteral("文")) + "\xD6\r\n", {640, 100},
                  ReportFont());
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;

  const QList<std::size_t> boundaries{0, 2, 4, 6, 7, 8, 9, 11, 12};
  QCOMPARE(view.CellRect({0, 4}).width(), 2 * view.CellWidth());
  QCOMPARE(view.CellRect({0, 7}).width(), view.CellWidth());
  QCOMPARE(view.CellRect({0, 11}).width(), view.CellWidth());
  const int y = view.CellRect({0, 0}).center().y();
  std::size_t previous = 0;
  for (int x = 0; x < view.ColumnX(14); ++x) {
    const ReportPos pos = view.PositionAt(QPoint(x, y));
    QVERIFY2(boundaries.contains(pos.byte), qPrintable(QStringLiteral("x %1 gave byte %2").arg(x).arg(pos.byte)));
    QVERIFY(pos.byte >= previous);
    previous = pos.byte;
  }
  QCOMPARE(previous, std::size_t{12});
}

void ReportViewTest::gridAlignsColumns_data() {
  QTest::addColumn<QStringList>("families");
  QTest::addColumn<int>("pixelSize");

  const QString cjk = QStringLiteral("WenQuanYi Zen Hei");
  QTest::newRow("CJK font") << QStringList{cjk} << 14;
  QTest::newRow("CJK font, large") << QStringList{cjk} << 23;
  QTest::newRow("proportional Latin font, Chinese from a fallback") << QStringList{QStringLiteral("DejaVu Sans")} << 15;
  QTest::newRow("monospaced Latin font") << QStringList{QStringLiteral("DejaVu Sans Mono")} << 13;
  QTest::newRow("the result view's fonts: Latin, then CJK for double-byte characters")
      << combicalc::ReportViewFont().families() << 12;
  QTest::newRow("the result view's fonts, large") << combicalc::ReportViewFont().families() << 21;
}

void ReportViewTest::gridAlignsColumns() {
  QFETCH(QStringList, families);
  QFETCH(int, pixelSize);

  // "X" is in column 4 and "中" ends in column 3 on each line, after a
  // different mix of single-byte and double-byte characters.
  ShownView shown(Gbk(QStringLiteral("中中X\r\nab中X\r\na中bX\r\nWi中X\r\n")), {500, 200},
                  ReportFont(families, pixelSize));
  QVERIFY(shown.Exposed());
  CReportView& view = shown.view;

  const int cell = view.CellWidth();
  QVERIFY(cell >= QFontMetrics(view.font()).horizontalAdvance(QLatin1Char('0')));
  for (std::size_t line = 0; line < 4; ++line) {
    QCOMPARE(view.CellRect({line, 4}).left() - view.CellRect({line, 0}).left(), 4 * cell);
  }
  const QImage image = GrabViewport(view);
  const QColor base = view.palette().color(QPalette::Base);
  // A glyph wider than its cells (such as "X" in a proportional font) may reach
  // a pixel into the next cell, so cells are compared without their edge columns.
  const auto inner = [&image](const QRect& cells) { return image.copy(cells.adjusted(1, 0, -1, 0)); };
  const QRect x0 = view.CellRect({0, 4});
  QVERIFY(HasInk(image, x0, base));
  const QRect zhong0 = view.CellRect({0, 2});
  QCOMPARE(zhong0.width(), 2 * cell);
  QVERIFY(HasInk(image, zhong0, base));
  // The same character in the same column is drawn at the same place, pixel for
  // pixel, and a double-byte character starting in an odd column is the same
  // drawing one cell further left.
  for (std::size_t line = 1; line < 4; ++line) QCOMPARE(inner(view.CellRect({line, 4})), inner(x0));
  for (const ReportPos zhong : {ReportPos{1, 2}, ReportPos{2, 1}, ReportPos{3, 2}}) {
    QCOMPARE(inner(view.CellRect(zhong)), inner(zhong0));
  }
  QCOMPARE(view.CellRect({2, 1}).left(), zhong0.left() - cell);
  // Centred in its two cells: the blank space left and right of the ink differs
  // only by the rounding and the glyph's own side bearings (3 pixels at 23 pixels
  // in the CJK font); drawn from the left edge, it would differ by 5 or more.
  const QRect ink = InkBounds(image, zhong0, base);
  QVERIFY2(std::abs((ink.left() - zhong0.left()) - (zhong0.right() - ink.right())) <= std::max(2, cell / 4),
           qPrintable(QStringLiteral("ink %1..%2 in cells %3..%4")
                          .arg(ink.left())
                          .arg(ink.right())
                          .arg(zhong0.left())
                          .arg(zhong0.right())));
}

void ReportViewTest::selectionColoursFollowFocus_data() {
  QTest::addColumn<bool>("alwaysVisible");
  QTest::addColumn<bool>("focusElsewhere");
  QTest::addColumn<bool>("activeColours");

  QTest::newRow("view has the focus") << false << false << true;
  QTest::newRow("focus elsewhere") << false << true << false;
  QTest::newRow("focus elsewhere, always visible") << true << true << true;
}

void ReportViewTest::selectionColoursFollowFocus() {
  QFETCH(bool, alwaysVisible);
  QFETCH(bool, focusElsewhere);
  QFETCH(bool, activeColours);

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* view = new CReportView;
  auto* button = new QPushButton(QStringLiteral("Select all"));
  layout->addWidget(view);
  layout->addWidget(button);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0xC0, 0x10, 0x10));
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x10, 0xA0, 0x10));
  palette.setColor(QPalette::Base, Qt::white);
  view->setPalette(palette);
  view->setFont(ReportFont());
  view->SetReport(Gbk(QStringLiteral("   1  C2H5NO2    75.0666\r\n")));
  view->SelectAll();
  view->SetSelectionAlwaysVisible(alwaysVisible);
  window.resize(400, 200);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  view->setFocus();
  QTRY_VERIFY(view->hasFocus());
  if (focusElsewhere) {
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
  }

  const QImage image = GrabViewport(*view);
  const QColor expected = palette.color(activeColours ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  // Blank cells in the selection: the first column and the selected line end.
  QCOMPARE(image.pixelColor(view->CellRect({0, 1}).center()), expected);
  QCOMPARE(image.pixelColor(view->CellRect({0, 24}).center()), expected);
  // Below the report nothing is selected.
  QCOMPARE(image.pixelColor(view->CellRect({2, 1}).center()), QColor(Qt::white));
}

void ReportViewTest::zeroAndLetterOArePlainlyApart() {
  // C6H12O6 must not read as C6H1206: the zero has ink in its middle, the
  // letter O none, at the sizes the report is read at.
  for (const int pixelSize : {12, 13, 16, 20}) {
    QFont font = combicalc::ReportViewFont();
    font.setPixelSize(pixelSize);
    ShownView shown("O0\r\n", {300, 100}, font);
    QVERIFY(shown.Exposed());
    const QImage image = GrabViewport(shown.view);
    const QColor base = shown.view.palette().color(QPalette::Base);
    // The darkest pixel of the middle column of the character's ink, a pixel
    // above and below its middle. The cell's edge columns are left out: the
    // next character may reach into them.
    const auto middleGrey = [&](ReportPos pos) {
      const QPoint middle = InkBounds(image, shown.view.CellRect(pos).adjusted(1, 0, -1, 0), base).center();
      int darkest = 255;
      for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(image.pixel(middle + QPoint(0, dy))));
      return darkest;
    };
    QVERIFY2(middleGrey({0, 0}) > 200, qPrintable(QStringLiteral("O at %1 px").arg(pixelSize)));
    QVERIFY2(middleGrey({0, 1}) < 150, qPrintable(QStringLiteral("0 at %1 px").arg(pixelSize)));
  }
}

void ReportViewTest::dashesAndRulesAreUnbroken() {
  // The dash of an arrow and a rule of box-drawing characters are drawn across
  // every pixel column of their cells, so "—>" reads as one arrow and a rule
  // as one line.
  for (const int pixelSize : {12, 16}) {
    QFont font = combicalc::ReportViewFont();
    font.setPixelSize(pixelSize);
    ShownView shown(Gbk(QStringLiteral("a—>b\r\n━━━━\r\n────\r\n")), {300, 100}, font);
    QVERIFY(shown.Exposed());
    const QImage image = GrabViewport(shown.view);
    const auto unbroken = [&image](const QRect& cells) {
      for (int y = cells.top(); y <= cells.bottom(); ++y) {
        bool whole = true;
        for (int x = cells.left(); x <= cells.right() && whole; ++x) whole = qGray(image.pixel(x, y)) < 200;
        if (whole) return true;
      }
      return false;
    };
    const QRect dash = shown.view.CellRect({0, 1});
    QCOMPARE(dash.width(), 2 * shown.view.CellWidth());
    QVERIFY2(unbroken(dash), qPrintable(QStringLiteral("dash at %1 px").arg(pixelSize)));
    for (const std::size_t line : {std::size_t{1}, std::size_t{2}}) {
      const QRect rule = shown.view.CellRect({line, 0}).united(shown.view.CellRect({line, 6}));
      QVERIFY2(unbroken(rule), qPrintable(QStringLiteral("rule %1 at %2 px").arg(line).arg(pixelSize)));
    }
    // A letter is not a line: the check above can fail.
    QVERIFY(!unbroken(shown.view.CellRect({0, 0})));
  }
}

QTEST_MAIN(ReportViewTest)
#include "reportview_test.moc"
