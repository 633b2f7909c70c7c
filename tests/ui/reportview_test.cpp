#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <string>

#include "io/gbk.h"
#include "ui/gbkstring.h"
#include "ui/reportview.h"

using combicalc::CReportView;
using combicalc::ReportPos;

Q_DECLARE_METATYPE(combicalc::ReportPos)

namespace combicalc {
// Lets QCOMPARE print positions.
char* toString(const ReportPos& pos) {
  return qstrdup(QByteArray("{" + QByteArray::number(pos.line) + ", " + QByteArray::number(pos.byte) + "}").constData());
}
}  // namespace combicalc

namespace {

std::string Gbk(const QString& text) { return combicalc::QStringToGbk(text); }

QByteArray Bytes(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

QFont ReportFont(const QString& family = QStringLiteral("WenQuanYi Zen Hei"), int pixelSize = 14) {
  QFont font(family);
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

}  // namespace

class ReportViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }
  void cleanup() { QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a test left a window open"); }

  void lineIndex_data();
  void lineIndex();
  void scrollBars_data();
  void scrollBars();
  void scrollToEndShowsLastLine();
  void selectAndCopy_data();
  void selectAndCopy();
  void mouseSelection_data();
  void mouseSelection();
  void dragBeyondEdgeScrolls();
  void wordSelection_data();
  void wordSelection();
  void keyboardSelection_data();
  void keyboardSelection();
  void pageKeysMoveByVisibleRows();
  void selectionKeepsDoubleByteCharactersWhole_data();
  void selectionKeepsDoubleByteCharactersWhole();
  void hitTestStopsOnCharacterBoundaries();
  void gridAlignsColumns_data();
  void gridAlignsColumns();
  void selectionColoursFollowFocus_data();
  void selectionColoursFollowFocus();
};

void ReportViewTest::lineIndex_data() {
  QTest::addColumn<QByteArray>("report");
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<int>("columns");

  QTest::newRow("empty") << QByteArray() << QByteArrayList{} << 0;
  QTest::newRow("CR LF after every line") << QByteArray("ab\r\ncde\r\n") << QByteArrayList{"ab", "cde"} << 3;
  QTest::newRow("last line without line end") << QByteArray("ab\r\ncde") << QByteArrayList{"ab", "cde"} << 3;
  QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArrayList{"", "", "x"} << 1;
  QTest::newRow("LF only") << QByteArray("abcd\nef\n") << QByteArrayList{"abcd", "ef"} << 4;
  QTest::newRow("CR without LF stays in the line") << QByteArray("a\rb\r\nc\r") << QByteArrayList{"a\rb", "c\r"} << 3;
  QTest::newRow("double-byte characters take two cells")
      << Bytes(Gbk(QStringLiteral("序号 分子量\r\n  1 186.1940\r\n")))
      << QByteArrayList{Bytes(Gbk(QStringLiteral("序号 分子量"))), "  1 186.1940"} << 12;
}

void ReportViewTest::lineIndex() {
  QFETCH(QByteArray, report);
  QFETCH(QByteArrayList, lines);
  QFETCH(int, columns);

  CReportView view;
  view.SetReport(report.toStdString());
  QCOMPARE(Bytes(view.Report()), report);
  QCOMPARE(view.LineCount(), static_cast<std::size_t>(lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QCOMPARE(QByteArray(view.Line(static_cast<std::size_t>(i)).data(),
                        static_cast<qsizetype>(view.Line(static_cast<std::size_t>(i)).size())),
             lines[i]);
  }
  QCOMPARE(view.ColumnCount(), static_cast<std::size_t>(columns));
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

  CReportView view;
  view.setFont(ReportFont());
  view.resize(400, 300);
  std::string report;
  for (int i = 0; i < lineCount; ++i) report += std::string(static_cast<std::size_t>(lineLength), 'x') + "\r\n";
  view.SetReport(std::move(report));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  QVERIFY(view.verticalScrollBar()->isVisible());
  QVERIFY(view.horizontalScrollBar()->isVisible());
  QCOMPARE(view.verticalScrollBar()->isEnabled(), verticalEnabled);
  QCOMPARE(view.horizontalScrollBar()->isEnabled(), horizontalEnabled);
}

void ReportViewTest::scrollToEndShowsLastLine() {
  constexpr int kLines = 100000;
  CReportView view;
  view.setFont(ReportFont());
  view.resize(400, 300);
  // The last line is wider than the view, so Ctrl+End also scrolls sideways.
  std::string report = NumberedLines(kLines - 1) + std::string(150, '.') + "end";
  view.SetReport(std::move(report));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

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

void ReportViewTest::selectAndCopy() {
  QFETCH(QString, report);
  QFETCH(bool, all);
  QFETCH(ReportPos, from);
  QFETCH(ReportPos, to);
  QFETCH(QString, expected);

  CReportView view;
  view.SetReport(Gbk(report));
  if (all) {
    view.SelectAll();
    QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(report)));
  } else {
    view.Select(from, to);
  }
  QVERIFY(view.HasSelection());
  view.Copy();

  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
  QCOMPARE(copied->text(), expected);
}

void ReportViewTest::mouseSelection_data() {
  QTest::addColumn<int>("pressLine");
  QTest::addColumn<double>("pressColumn");
  QTest::addColumn<int>("releaseLine");
  QTest::addColumn<double>("releaseColumn");
  QTest::addColumn<bool>("shiftClick");
  QTest::addColumn<QString>("expected");

  // Columns are in cells from the left edge of column 0; x.25 lies in the left
  // quarter of cell x. Line 2 is 中文ab中cd.
  QTest::newRow("drag within a line") << 1 << 6.25 << 1 << 13.25 << false << QStringLiteral("C2H5NO2");
  QTest::newRow("drag backwards") << 1 << 13.25 << 1 << 6.25 << false << QStringLiteral("C2H5NO2");
  QTest::newRow("drag across a line end") << 1 << 17.25 << 2 << 4.25 << false << QStringLiteral("75.0666\r\n中文");
  QTest::newRow("drag past the end of a line") << 1 << 17.25 << 1 << 60.0 << false << QStringLiteral("75.0666");
  QTest::newRow("press in the right half of a double-byte character")
      << 2 << 1.25 << 2 << 5.25 << false << QStringLiteral("文a");
  QTest::newRow("press in the left half of a double-byte character")
      << 2 << 0.75 << 2 << 5.25 << false << QStringLiteral("中文a");
  QTest::newRow("release in the left half of a double-byte character")
      << 2 << 4.25 << 2 << 6.75 << false << QStringLiteral("ab");
  QTest::newRow("release in the right half of a double-byte character")
      << 2 << 4.25 << 2 << 7.25 << false << QStringLiteral("ab中");
  QTest::newRow("shift+click extends the selection")
      << 1 << 6.25 << 3 << 6.25 << true << QStringLiteral("C2H5NO2    75.0666\r\n中文ab中cd\r\n   2  ");
  QTest::newRow("shift+click before the anchor") << 2 << 4.25 << 1 << 17.25 << true << QStringLiteral("75.0666\r\n中文");
}

void ReportViewTest::mouseSelection() {
  QFETCH(int, pressLine);
  QFETCH(double, pressColumn);
  QFETCH(int, releaseLine);
  QFETCH(double, releaseColumn);
  QFETCH(bool, shiftClick);
  QFETCH(QString, expected);

  CReportView view;
  view.setFont(ReportFont());
  view.resize(640, 200);
  view.SetReport(Gbk(SmallReport()));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QSignalSpy selectionChanged(&view, &CReportView::SelectionChanged);

  const QPoint press = CellPoint(view, static_cast<std::size_t>(pressLine), pressColumn);
  const QPoint release = CellPoint(view, static_cast<std::size_t>(releaseLine), releaseColumn);
  QWidget* viewport = view.viewport();
  if (shiftClick) {
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, release);
  } else {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, release);
  }

  QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(expected)));
  QVERIFY(!selectionChanged.isEmpty());
}

void ReportViewTest::dragBeyondEdgeScrolls() {
  CReportView view;
  view.setFont(ReportFont());
  view.resize(400, 300);
  view.SetReport(NumberedLines(1000));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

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

  QTest::newRow("a number with its decimal point") << 1 << 20.5 << QStringLiteral("75.0666");
  QTest::newRow("a formula") << 1 << 8.5 << QStringLiteral("C2H5NO2");
  QTest::newRow("double-byte characters") << 2 << 3.5 << QStringLiteral("中文");
  QTest::newRow("blanks") << 1 << 4.5 << QStringLiteral("  ");
}

void ReportViewTest::wordSelection() {
  QFETCH(int, line);
  QFETCH(double, column);
  QFETCH(QString, expected);

  CReportView view;
  view.setFont(ReportFont());
  view.resize(640, 200);
  view.SetReport(Gbk(SmallReport()));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  const QPoint point = CellPoint(view, static_cast<std::size_t>(line), column);
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);

  QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(expected)));
}

void ReportViewTest::keyboardSelection_data() {
  QTest::addColumn<ReportPos>("caret");
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<QString>("expected");

  const QKeyCombination shiftRight = Qt::SHIFT | Qt::Key_Right;
  const QKeyCombination shiftDown = Qt::SHIFT | Qt::Key_Down;
  QTest::newRow("shift+right takes a double-byte character whole")
      << ReportPos{2, 0} << QKeySequence(shiftRight) << QStringLiteral("中");
  QTest::newRow("shift+right three times")
      << ReportPos{2, 0} << QKeySequence(shiftRight, shiftRight, shiftRight) << QStringLiteral("中文a");
  QTest::newRow("shift+left over a double-byte character")
      << ReportPos{2, 8} << QKeySequence(Qt::SHIFT | Qt::Key_Left) << QStringLiteral("中");
  QTest::newRow("shift+right at a line end takes the line end")
      << ReportPos{2, 10} << QKeySequence(shiftRight) << QStringLiteral("\r\n");
  QTest::newRow("shift+left at a line start takes the line end")
      << ReportPos{2, 0} << QKeySequence(Qt::SHIFT | Qt::Key_Left) << QStringLiteral("\r\n");
  QTest::newRow("shift+end") << ReportPos{1, 6} << QKeySequence(Qt::SHIFT | Qt::Key_End)
                             << QStringLiteral("C2H5NO2    75.0666");
  QTest::newRow("shift+home") << ReportPos{1, 6} << QKeySequence(Qt::SHIFT | Qt::Key_Home) << QStringLiteral("   1  ");
  QTest::newRow("shift+down keeps the column")
      << ReportPos{1, 6} << QKeySequence(shiftDown) << QStringLiteral("C2H5NO2    75.0666\r\n中文ab");
  QTest::newRow("shift+down into a double-byte character stops before it")
      << ReportPos{1, 3} << QKeySequence(shiftDown) << QStringLiteral("1  C2H5NO2    75.0666\r\n中");
  QTest::newRow("the column is kept across a shorter line")
      << ReportPos{1, 13} << QKeySequence(shiftDown, shiftDown)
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
      << ReportPos{1, 3} << QKeySequence(shiftRight, QKeyCombination(Qt::Key_X), QKeyCombination(Qt::Key_Delete),
                                      QKeyCombination(Qt::Key_Backspace))
      << QStringLiteral("1");
}

void ReportViewTest::keyboardSelection() {
  QFETCH(ReportPos, caret);
  QFETCH(QKeySequence, keys);
  QFETCH(QString, expected);

  CReportView view;
  view.setFont(ReportFont());
  view.resize(640, 200);
  view.SetReport(Gbk(SmallReport()));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Select(caret, caret);

  QTest::keySequence(&view, keys);

  QCOMPARE(Bytes(view.SelectedBytes()), Bytes(Gbk(expected)));
  QCOMPARE(Bytes(view.Report()), Bytes(Gbk(SmallReport())));
}

void ReportViewTest::pageKeysMoveByVisibleRows() {
  CReportView view;
  view.setFont(ReportFont());
  view.resize(400, 300);
  view.SetReport(NumberedLines(1000));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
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

void ReportViewTest::selectionKeepsDoubleByteCharactersWhole_data() {
  QTest::addColumn<ReportPos>("from");
  QTest::addColumn<ReportPos>("to");
  QTest::addColumn<QByteArray>("expected");

  // 中(0-1) 中(2-3) 中(4-5) a(6), a lone lead byte (7), a blank (8), 文(9-10) and
  // a lone lead byte at the line end (11). The trail byte of 中 (D0) is also a
  // lead byte, so pairs can only be found by reading from the line start.
  const QByteArray zhong = Bytes(Gbk(QStringLiteral("中")));
  QTest::newRow("both ends inside characters") << ReportPos{0, 1} << ReportPos{0, 3} << zhong + zhong;
  QTest::newRow("reversed") << ReportPos{0, 3} << ReportPos{0, 1} << zhong + zhong;
  QTest::newRow("end inside the third character") << ReportPos{0, 4} << ReportPos{0, 5} << zhong;
  QTest::newRow("lone lead bytes are single characters")
      << ReportPos{0, 6} << ReportPos{0, 9} << QByteArray("a\x81 ");
  QTest::newRow("lone lead byte at the line end")
      << ReportPos{0, 10} << ReportPos{0, 12} << Bytes(Gbk(QStringLiteral("文"))) + "\xD6";
  QTest::newRow("past the line end") << ReportPos{0, 11} << ReportPos{0, 40} << QByteArray("\xD6");
}

void ReportViewTest::selectionKeepsDoubleByteCharactersWhole() {
  QFETCH(ReportPos, from);
  QFETCH(ReportPos, to);
  QFETCH(QByteArray, expected);

  CReportView view;
  view.SetReport(Gbk(QStringLiteral("中中中a")) + "\x81 " + Gbk(QStringLiteral("文")) + "\xD6\r\n");
  view.Select(from, to);
  QCOMPARE(Bytes(view.SelectedBytes()), expected);
}

void ReportViewTest::hitTestStopsOnCharacterBoundaries() {
  CReportView view;
  view.setFont(ReportFont());
  view.resize(640, 100);
  view.SetReport(Gbk(QStringLiteral("中中中a")) + "\x81 " + Gbk(QStringLiteral("文")) + "\xD6\r\n");
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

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
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("pixelSize");

  QTest::newRow("CJK font") << QStringLiteral("WenQuanYi Zen Hei") << 14;
  QTest::newRow("CJK font, large") << QStringLiteral("WenQuanYi Zen Hei") << 23;
  QTest::newRow("proportional Latin font, Chinese from a fallback") << QStringLiteral("DejaVu Sans") << 15;
  QTest::newRow("monospaced Latin font") << QStringLiteral("DejaVu Sans Mono") << 13;
}

void ReportViewTest::gridAlignsColumns() {
  QFETCH(QString, family);
  QFETCH(int, pixelSize);

  CReportView view;
  view.setFont(ReportFont(family, pixelSize));
  view.resize(500, 200);
  // "X" is in column 4 and "中" ends in column 3 on each line, after a
  // different mix of single-byte and double-byte characters.
  view.SetReport(Gbk(QStringLiteral("中中X\r\nab中X\r\na中bX\r\nWi中X\r\n")));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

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
                          .arg(ink.left()).arg(ink.right()).arg(zhong0.left()).arg(zhong0.right())));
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

QTEST_MAIN(ReportViewTest)
#include "reportview_test.moc"
