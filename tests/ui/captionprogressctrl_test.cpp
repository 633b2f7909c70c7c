/*
 * Runs the caption progress bar and the offscreen drawing surface through Qt Test and checks
 * return values, paint counts and rendered pixels. Bar tests that need a window use a fixture
 * which owns it, the bar and a sentinel; event filters on both children count paint events, and
 * the fixture waits for the sentinel's paint before counts are compared. Pixel tests build the
 * expected picture with plain QPainter calls and compare it with what the widget rendered. The
 * application palette has to be replaced before the first bar is constructed, because a bar keeps
 * the colours it finds at that moment.
 */
#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "ui/captionprogressctrl.h"
#include "ui/offscreendc.h"

namespace combicalc {

using BarAction = std::function<void(CCaptionProgressCtrl&)>;

}  // namespace combicalc

// QTest::addColumn and QFETCH look values up by meta-type, so the alias is declared as one to let
// table rows carry lambdas. The macro specialises a template from Qt's global namespace, which is
// why the surrounding namespace is closed for it.
Q_DECLARE_METATYPE(combicalc::BarAction)

namespace combicalc {
namespace {

// Not the platform's defaults, so a colour that did not come from the palette shows.
const QColor kHighlight(0x00, 0x78, 0xD7);
const QColor kBase(0xFF, 0xF8, 0xE7);
// About the size of the main dialog's bar, a little higher for the larger font.
const QSize kBarSize(300, 30);
// Larger than the application font, so text drawn in the wrong font shows.
constexpr int kBarFontPixels = 20;
// "进度" in GBK.
const QByteArray kProgressGbk("\xBD\xF8\xB6\xC8");

// Copies nothing: the view is valid only while the byte array lives and stays unmodified. A
// default-constructed array gives an empty view.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

// Counts the paint events a widget receives; for the bar, notes its position at each.
class PaintLog : public QObject {
 public:
  // Installs itself as an event filter, so it sees each event before the widget does. Qt drops the
  // filter when this object is destroyed.
  explicit PaintLog(QWidget* watched) { watched->installEventFilter(this); }

  int m_count = 0;
  // Positions read before the bar handles the event, so they show what had already been stored
  // when painting began. Stays empty for other widgets.
  QList<int> m_positions;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++m_count;
      if (const auto* bar = qobject_cast<const CCaptionProgressCtrl*>(watched)) m_positions.append(bar->Position());
    }
    // False lets the event continue to the widget; true would swallow it and the bar would not be
    // drawn.
    return false;
  }
};

// A window holding the bar, like the main dialog, and a small sentinel widget.
// Every pending update of a window is painted in the same pass, so once the
// sentinel's update has been painted, a bar that is still unpainted was not
// scheduled for repainting.
struct ShownBar {
  // The window is declared first because the other members depend on it: it is the parent that
  // deletes the bar and the sentinel, and it is destroyed last, after both logs.
  explicit ShownBar(QSize size = kBarSize)
      : m_bar(new CCaptionProgressCtrl(&m_window)),
        m_sentinel(new QWidget(&m_window)),
        m_barPaints(m_bar),
        m_sentinelPaints(m_sentinel) {
    // Leaves a 10 pixel margin around the bar and room for the sentinel below. For 300 x 30 the
    // window is 320 x 70, the bar covers y 10 to 39 and the sentinel y 50 to 59, so updating the
    // sentinel does not touch the bar.
    m_window.resize(size.width() + 20, size.height() + 40);
    m_bar->setGeometry(QRect(QPoint(10, 10), size));
    QFont font = m_bar->font();
    font.setPixelSize(kBarFontPixels);
    m_bar->setFont(font);
    m_sentinel->setGeometry(10, size.height() + 20, 10, 10);
  }

  // False if the window is not exposed or the first flush times out. After success the initial
  // paint is done and later counts start from a settled window.
  [[nodiscard]] bool Show() {
    m_window.show();
    return QTest::qWaitForWindowExposed(&m_window) && Flush();
  }

  // Paints whatever is pending in the window.
  [[nodiscard]] bool Flush() {
    // The count is taken before update() so that the wait ends on a paint caused by this request
    // and not on an earlier one.
    const int before = m_sentinelPaints.m_count;
    m_sentinel->update();
    // Runs the event loop until the sentinel is painted or the default timeout passes, in which
    // case the result is false.
    return QTest::qWaitFor([&] { return m_sentinelPaints.m_count > before; });
  }

  // Grabbing renders the widget and so adds to m_barPaints; tests that compare counts take none
  // between their two readings. The fixed format matches Plain(), so pixels can be compared
  // directly.
  QImage Grab() const { return m_bar->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

  // The whole bar in one colour with `text` centred on it in the bar's font.
  QImage Plain(const QColor& fill, const QColor& textColor, const QString& text) const {
    // Glyph edges are blended with the colour beneath them, so the text is drawn separately on
    // each fill; recolouring one picture would give different edge pixels.
    QImage image(m_bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter painter(&image);
    painter.setFont(m_bar->font());
    painter.setPen(textColor);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    return image;
  }

  QWidget m_window;
  CCaptionProgressCtrl* m_bar;
  QWidget* m_sentinel;
  PaintLog m_barPaints;
  PaintLog m_sentinelPaints;
};

// Empty when the images are equal, otherwise the first pixel that differs.
QString FirstDifference(const QImage& actual, const QImage& expected) {
  // Sizes are compared first because the loops use the bounds of `actual` to read both images.
  if (actual.size() != expected.size()) return QStringLiteral("sizes differ");
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
            .arg(x)
            .arg(y)
            .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
            .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
      }
    }
  }
  return {};
}

// Pixels in columns [left, right) that are not `fill`.
int CountInk(const QImage& image, const QColor& fill, int left, int right) {
  // Compares the alpha channel too, so a transparent pixel counts as ink on an opaque fill. An
  // empty column range, such as 0 to 0 for a bar without width, gives 0.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = left; x < right; ++x) ink += image.pixel(x, y) != fill.rgba() ? 1 : 0;
  }
  return ink;
}

// Reports itself as a printer but draws into an image: the offscreen platform
// has no printer, and the surface only looks at the device type.
class PrinterLikeDevice : public QPaintDevice {
 public:
  // Keeps a reference, so the image must outlive this device.
  explicit PrinterLikeDevice(QImage& image) : m_image(image) {}
  int devType() const override { return QInternal::Printer; }
  // Handing out the image's own engine is what makes drawing on this device land in the image.
  QPaintEngine* paintEngine() const override { return m_image.paintEngine(); }

 protected:
  // QPainter asks the device for its size, resolution and pixel ratio through this function, so
  // the values are forwarded from the image to keep coordinates the same as when painting on it
  // directly.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return m_image.width();
      case PdmHeight:
        return m_image.height();
      case PdmWidthMM:
        return m_image.widthMM();
      case PdmHeightMM:
        return m_image.heightMM();
      case PdmNumColors:
        return m_image.colorCount();
      case PdmDepth:
        return m_image.depth();
      case PdmDpiX:
        return m_image.logicalDpiX();
      case PdmDpiY:
        return m_image.logicalDpiY();
      case PdmPhysicalDpiX:
        return m_image.physicalDpiX();
      case PdmPhysicalDpiY:
        return m_image.physicalDpiY();
      case PdmDevicePixelRatio:
        return static_cast<int>(m_image.devicePixelRatio());
      case PdmDevicePixelRatioScaled:
        // The scaled variant is a fixed-point number, which keeps the fraction of a ratio that the
        // plain integer metric above cuts off.
        return static_cast<int>(m_image.devicePixelRatio() * devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QImage& m_image;
};

}  // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills a table first, and the
// slot without the suffix then runs once per row, reading the columns with QFETCH by the same
// names and types. A failed check returns from the slot, and the fixtures on the stack are still
// destroyed.
class CaptionProgressCtrlTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests, so every bar they construct picks up these two colours.
  void initTestCase() {
    m_savedPalette = QApplication::palette();
    QPalette palette = m_savedPalette;
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::Base, kBase);
    QApplication::setPalette(palette);
  }

  void cleanupTestCase() { QApplication::setPalette(m_savedPalette); }

  // Runs after each test function or row and fails if a window outlived it, since a leftover would
  // stay in the application for the following tests.
  void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

  // `barRight` is the first column right of the bar in a 300 pixel wide control: 300 * (position -
  // lower) / (upper - lower), cut to a whole number. `edgeCrossesText` marks rows where text must
  // appear on both sides of that column.
  void drawsTwoColouredText_data() {
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("showText");
    QTest::addColumn<int>("barRight");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("edgeCrossesText");

    QTest::newRow("start: background, 0% in the bar colour")
        << 0 << 100 << 0 << QByteArray() << true << 0 << "0%" << false;
    QTest::newRow("end: bar, 100% in the background colour")
        << 0 << 100 << 100 << QByteArray() << true << 300 << "100%" << false;
    QTest::newRow("37%, edge left of the text") << 0 << 100 << 37 << QByteArray() << true << 111 << "37%" << false;
    QTest::newRow("50%, edge through the text") << 0 << 100 << 50 << QByteArray() << true << 150 << "50%" << true;
    // Both results are cut, not rounded: 37.9 becomes 37%, and 300 * 0.379 = 113.7 becomes column
    // 113.
    QTest::newRow("0.379 is 37%") << 0 << 1000 << 379 << QByteArray() << true << 113 << "37%" << false;
    QTest::newRow("one third is 33%") << 0 << 3 << 1 << QByteArray() << true << 100 << "33%" << false;
    QTest::newRow("two thirds is 66%") << 0 << 3 << 2 << QByteArray() << true << 200 << "66%" << false;
    // The share is measured from the lower bound: (0 - -50) / 100 is one half, giving column 150
    // and 50%.
    QTest::newRow("negative lower bound") << -50 << 50 << 0 << QByteArray() << true << 150 << "50%" << true;
    QTest::newRow("GBK caption instead of the percentage")
        << 0 << 1000 << 505 << kProgressGbk << true << 151 << "进度" << true;
    // 300 * 0.548 = 164.4 gives column 164, 14 pixels right of the centre. The caption is wide
    // enough for the edge to cut through it away from the middle.
    QTest::newRow("ASCII caption") << 0 << 1000 << 548 << QByteArray("MMMMMMMM") << true << 164 << "MMMMMMMM" << true;
    QTest::newRow("text hidden at 0%") << 0 << 100 << 0 << QByteArray() << false << 0 << "" << false;
    QTest::newRow("text hidden at 100%") << 0 << 100 << 100 << QByteArray() << false << 300 << "" << false;
    QTest::newRow("text hidden partway, caption set")
        << 0 << 1000 << 505 << kProgressGbk << false << 151 << "" << false;
  }

  // Left of the bar's edge the control must look like the full bar, right of
  // it like the empty one, pixel for pixel, so the text changes colour
  // exactly at the edge.
  void drawsTwoColouredText() {
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, position);
    QFETCH(QByteArray, caption);
    QFETCH(bool, showText);
    QFETCH(int, barRight);
    QFETCH(QString, text);
    QFETCH(bool, edgeCrossesText);

    ShownBar b;
    QVERIFY(b.Show());
    b.m_bar->SetRange(lower, upper);
    b.m_bar->SetCaption(View(caption));
    b.m_bar->SetTextVisible(showText);
    b.m_bar->SetPosition(position);
    QCOMPARE(b.m_bar->BarWidth(), barRight);

    const QImage actual = b.Grab();
    const int width = actual.width();
    // Row 0 lies above the centred text, so these pixels show the plain fill. The conditions skip
    // the side that has no column: 0 has nothing to its left and 300 nothing to its right.
    if (barRight > 0) QCOMPARE(QColor(actual.pixel(barRight - 1, 0)), kHighlight);
    if (barRight < width) QCOMPARE(QColor(actual.pixel(barRight, 0)), kBase);

    const QImage full = b.Plain(kHighlight, kBase, text);
    // Starts as the empty bar and takes the columns before `barRight` from the full one. Both
    // pictures place the text identically, so a glyph cut by the edge continues across it.
    QImage expected = b.Plain(kBase, kHighlight, text);
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < barRight; ++x) expected.setPixel(x, y, full.pixel(x, y));
    }
    const QString difference = FirstDifference(actual, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Checks the expected picture itself: if no glyph had been drawn, two blank images would match
    // and the comparison would prove nothing about the text.
    if (showText) QVERIFY(CountInk(expected, kBase, barRight, width) + CountInk(expected, kHighlight, 0, barRight) > 0);
    if (edgeCrossesText) {
      // Confirms that the row does what its name says, with text pixels on both sides of the edge.
      QVERIFY(CountInk(expected, kHighlight, 0, barRight) > 0);
      QVERIFY(CountInk(expected, kBase, barRight, width) > 0);
    }
  }

  void paintsOnlyTheExposedRectangle() {
    ShownBar b;
    QVERIFY(b.Show());
    b.m_bar->SetPosition(50);
    const QImage whole = b.Grab();
    // Spans columns 120 to 169, so the edge at 150 runs through it and both colours are needed
    // inside the rectangle.
    const QRect exposed(120, 4, 50, 20);
    QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
    // Magenta is neither palette colour, so a pixel painted outside the rectangle shows up as a
    // difference.
    image.fill(Qt::magenta);
    // render() puts the top-left corner of the region at the offset given.
    b.m_bar->render(&image, exposed.topLeft(), QRegion(exposed));
    QImage expected(whole.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::magenta);
    // The temporary painter ends with this statement, so the image is finished before it is
    // compared.
    QPainter(&expected).drawImage(exposed.topLeft(), whole, exposed);
    const QString difference = FirstDifference(image, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  void emptyCaptionRestoresPercentage() {
    ShownBar b;
    QVERIFY(b.Show());
    b.m_bar->SetPosition(50);
    const QImage percentage = b.Grab();
    b.m_bar->SetCaption(View(kProgressGbk));
    QVERIFY(b.Grab() != percentage);
    b.m_bar->SetCaption("");
    QCOMPARE(b.Grab(), percentage);
  }

  void coloursAreFixedAtConstruction() {
    ShownBar b;
    QVERIFY(b.Show());
    QPalette other;
    other.setColor(QPalette::Highlight, Qt::green);
    other.setColor(QPalette::Base, Qt::black);
    // The new palette is set on the bar after construction; green or black in the grab would mean
    // that the bar reads its palette while painting.
    b.m_bar->setPalette(other);
    b.m_bar->SetTextVisible(false);
    b.m_bar->SetPosition(50);
    const QImage image = b.Grab();
    QCOMPARE(QColor(image.pixel(0, 0)), kHighlight);
    QCOMPARE(QColor(image.pixel(image.width() - 1, 0)), kBase);
  }

  void setPosition_data() {
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<bool>("repaints");

    // The bar is 300 pixels wide; `previous` is set with the range 0 to 1000.
    QTest::newRow("edge moves by a whole pixel") << 0 << 1000 << 100 << 104 << 31 << true;
    // 300 * 103 / 1000 = 30.9 is cut to 30, the width already shown for position 100, so there is
    // nothing to redraw.
    QTest::newRow("edge stays in its pixel") << 0 << 1000 << 100 << 103 << 30 << false;
    QTest::newRow("same position") << 0 << 1000 << 100 << 100 << 30 << false;
    // The width kept from the old range is 30, while 300 * 100 / 500 = 60, so the unchanged
    // position still causes a repaint.
    QTest::newRow("new range moves the edge") << 0 << 500 << 100 << 100 << 60 << true;
    QTest::newRow("above the range, not clamped") << 0 << 1000 << 0 << 1500 << 450 << true;
    QTest::newRow("below the range, not clamped") << 0 << 1000 << 0 << -100 << -30 << true;
    // The 30 is left over from `previous`: with no usable range the position is stored but the
    // width is neither recalculated nor redrawn.
    QTest::newRow("empty range: stored, no width") << 5 << 5 << 100 << 700 << 30 << false;
    QTest::newRow("inverted range: stored, no width") << 1000 << 0 << 100 << 700 << 30 << false;
  }

  void setPosition() {
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, previous);
    QFETCH(int, position);
    QFETCH(int, barWidth);
    QFETCH(bool, repaints);

    ShownBar b;
    QVERIFY(b.Show());
    b.m_bar->SetRange(0, 1000);
    b.m_bar->SetPosition(previous);
    b.m_bar->SetRange(lower, upper);
    // Uses up repaints still pending from the setup, so the count below covers SetPosition()
    // alone.
    QVERIFY(b.Flush());
    const int paintsBefore = b.m_barPaints.m_count;
    // SetPosition() returns the position it replaces.
    QCOMPARE(b.m_bar->SetPosition(position), previous);
    // Counted without returning to the event loop: the repaint must be synchronous.
    QCOMPARE(b.m_barPaints.m_count - paintsBefore, repaints ? 1 : 0);
    QCOMPARE(b.m_bar->Position(), position);
    QCOMPARE(b.m_bar->BarWidth(), barWidth);
  }

  void repaintsOnEveryFourthStepOnly() {
    // 256 pixels for 1024 steps make one pixel per four steps, so the edge moves at 4, 8, 12 and
    // so on up to 1024, 256 times in all.
    ShownBar b(QSize(256, 30));
    QVERIFY(b.Show());
    b.m_bar->SetRange(0, 1024);
    // Gives the bar a known width of 0, so that step 1 is compared with a real width and does not
    // repaint.
    b.m_bar->SetPosition(0);
    QVERIFY(b.Flush());
    b.m_barPaints.m_positions.clear();
    // Step() returns the position before the step, so step 1 returns 0 and step 1024 returns 1023.
    for (int step = 1; step <= 1024; ++step) QCOMPARE(b.m_bar->Step(), step - 1);
    QList<int> expected;
    for (int position = 4; position <= 1024; position += 4) expected.append(position);
    // Comparing positions, not just a count, also shows that the new position is stored before the
    // bar paints: the first entry is 4, not 3.
    QCOMPARE(b.m_barPaints.m_positions, expected);
  }

  void marksForRepaintOnlyOnChange_data() {
    QTest::addColumn<BarAction>("prepare");
    QTest::addColumn<BarAction>("change");
    QTest::addColumn<bool>("repaints");

    const BarAction nothing = [](CCaptionProgressCtrl&) {};
    const BarAction setProgress = [](CCaptionProgressCtrl& bar) { bar.SetCaption(View(kProgressGbk)); };
    const BarAction setEmpty = [](CCaptionProgressCtrl& bar) { bar.SetCaption(""); };
    const BarAction hideText = [](CCaptionProgressCtrl& bar) { bar.SetTextVisible(false); };
    const BarAction showText = [](CCaptionProgressCtrl& bar) { bar.SetTextVisible(true); };

    QTest::newRow("same caption") << setProgress << setProgress << false;
    QTest::newRow("empty caption again") << nothing << setEmpty << false;
    QTest::newRow("new caption") << nothing << setProgress << true;
    QTest::newRow("caption cleared") << setProgress << setEmpty << true;
    // Same length and same first three bytes as the other caption, so a comparison that stopped
    // early would miss the change.
    QTest::newRow("caption differing in its last byte")
        << setProgress << BarAction([](CCaptionProgressCtrl& bar) { bar.SetCaption("\xBD\xF8\xB6\xC9"); }) << true;
    QTest::newRow("text already visible") << nothing << showText << false;
    QTest::newRow("text hidden") << nothing << hideText << true;
    QTest::newRow("text shown again") << hideText << showText << true;
    // Setting a range does not redraw anything by itself; the new range shows at the next paint.
    QTest::newRow("range set") << nothing << BarAction([](CCaptionProgressCtrl& bar) { bar.SetRange(0, 50); }) << false;
  }

  void marksForRepaintOnlyOnChange() {
    QFETCH(BarAction, prepare);
    QFETCH(BarAction, change);
    QFETCH(bool, repaints);

    ShownBar b;
    // Runs before the window is shown, so its effect is covered by the first paint and is not
    // counted.
    prepare(*b.m_bar);
    QVERIFY(b.Show());
    const int paintsBefore = b.m_barPaints.m_count;
    change(*b.m_bar);
    QVERIFY(b.Flush());
    // update() only schedules a paint, so the count is read after the flush, unlike in
    // setPosition(), where the repaint has to happen inside the call.
    QCOMPARE(b.m_barPaints.m_count - paintsBefore, repaints ? 1 : 0);
  }

  void resizeMakesNextPositionRepaint() {
    ShownBar b(QSize(200, 30));
    QVERIFY(b.Show());
    b.m_bar->SetPosition(50);
    QCOMPARE(b.m_bar->BarWidth(), 100);
    // 50% of 201 pixels is still 100 pixels, so only the forgotten width can cause a repaint.
    b.m_bar->resize(201, 30);
    // -1 means that no width is remembered. It differs from the width of any position in the
    // range, so the next SetPosition() has to repaint.
    QCOMPARE(b.m_bar->BarWidth(), -1);
    // Takes the paint caused by the resize out of the count. Painting does not restore the
    // remembered width, otherwise the call below would find 100 and skip its repaint.
    QVERIFY(b.Flush());
    const int paintsBefore = b.m_barPaints.m_count;
    QCOMPARE(b.m_bar->SetPosition(50), 50);
    QCOMPARE(b.m_barPaints.m_count - paintsBefore, 1);
    QCOMPARE(b.m_bar->BarWidth(), 100);
  }

  void emptyRangeDrawsNothing_data() {
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<bool>("draws");

    QTest::newRow("lower equals upper") << 5 << 5 << false;
    QTest::newRow("lower above upper") << 10 << 0 << false;
    QTest::newRow("valid range covers everything") << 0 << 100 << true;
  }

  void emptyRangeDrawsNothing() {
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(bool, draws);

    ShownBar b;
    QVERIFY(b.Show());
    b.m_bar->SetRange(lower, upper);
    QImage image(b.m_bar->size(), QImage::Format_ARGB32_Premultiplied);
    const QColor untouched(Qt::magenta);
    image.fill(untouched);
    const int paintsBefore = b.m_barPaints.m_count;
    // render() sends the paint event directly, so the bar receives one even when its range is
    // empty; what differs between the rows is whether it draws.
    b.m_bar->render(&image);
    QCOMPARE(b.m_barPaints.m_count - paintsBefore, 1);
    const int pixels = image.width() * image.height();
    // CountInk() gives the pixels that are no longer magenta, so the difference is the number left
    // untouched: all 9000 of 300 x 30 for an empty range, 0 for a valid one.
    QCOMPARE(pixels - CountInk(image, untouched, 0, image.width()), draws ? 0 : pixels);
  }

  void setPositionWithoutWindow() {
    CCaptionProgressCtrl bar;
    PaintLog paints(&bar);
    // A widget that has not been shown has no native window yet. In that state SetPosition() and
    // Step() return -1 and leave position and width alone, while text visibility can still be
    // changed.
    QVERIFY(!bar.testAttribute(Qt::WA_WState_Created));
    QCOMPARE(bar.SetPosition(40), -1);
    QCOMPARE(bar.Step(), -1);
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(bar.BarWidth(), -1);
    bar.SetTextVisible(false);
    QVERIFY(!bar.IsTextVisible());

    // Asking for the id forces the native window to be created without showing it. From here
    // positions are accepted, but a hidden widget gets no paint event, so the count stays 0.
    bar.winId();
    QCOMPARE(bar.SetPosition(40), 0);
    QCOMPARE(bar.Position(), 40);
    QCOMPARE(paints.m_count, 0);
  }

  // `size` is the whole buffer including the terminating NUL, so size - 1 bytes are left for text,
  // and a two-byte character is copied completely or not at all.
  void getCaptionCopiesWholeCharacters_data() {
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray progressA = kProgressGbk + "A";  // 进度A: 2 + 2 + 1 bytes
    QTest::newRow("room to spare") << progressA << 16 << progressA;
    QTest::newRow("exact fit") << progressA << 6 << progressA;
    QTest::newRow("last single byte cut") << progressA << 5 << kProgressGbk;
    // Three bytes are available: the first character takes two, and the second would need a
    // fourth, so one byte stays unused.
    QTest::newRow("second character would be split") << progressA << 4 << QByteArray("\xBD\xF8");
    QTest::newRow("room for one character") << progressA << 3 << QByteArray("\xBD\xF8");
    QTest::newRow("first character would be split") << progressA << 2 << QByteArray();
    QTest::newRow("room for the NUL only") << progressA << 1 << QByteArray();
    // 0x41 is the letter A on its own but here completes the character begun by 0xB0. With room
    // for one byte nothing may be copied.
    QTest::newRow("trail byte that looks like a letter") << QByteArray("\xB0\x41Z") << 2 << QByteArray();
    // '0' is 0x30, below the GBK trail byte range that starts at 0x40, so 0x81 stands alone and
    // fits into the single free byte. The literal is split because a hex escape would otherwise
    // take in the characters "0A".
    QTest::newRow("lead byte without trail byte is one byte") << QByteArray(
                                                                     "\x81"
                                                                     "0A")
                                                              << 2 << QByteArray("\x81");
    QTest::newRow("ASCII") << QByteArray("Progress2") << 5 << QByteArray("Prog");
    QTest::newRow("empty caption") << QByteArray() << 16 << QByteArray();
  }

  void getCaptionCopiesWholeCharacters() {
    QFETCH(QByteArray, caption);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    CCaptionProgressCtrl bar;
    bar.SetCaption(View(caption));
    // One byte larger than the largest `size` in the table, so every row has at least one byte
    // behind the allowed area to check.
    char buffer[17];
    std::fill(std::begin(buffer), std::end(buffer), 'U');
    const int copied = bar.GetCaption(buffer, size);
    QCOMPARE(copied, expected.size());
    QCOMPARE(QByteArray(buffer, copied), expected);
    QCOMPARE(buffer[copied], '\0');
    // Bytes from `size` onwards must keep their filler; a copy or terminator written too far would
    // replace it.
    for (int i = size; i < static_cast<int>(sizeof buffer); ++i) QCOMPARE(buffer[i], 'U');
  }

  void getCaptionWithoutRoomWritesNothing() {
    CCaptionProgressCtrl bar;
    bar.SetCaption(View(kProgressGbk));
    // No room means not even a NUL is written, so the buffer must keep all four filler bytes.
    char buffer[4] = {'U', 'U', 'U', 'U'};
    QCOMPARE(bar.GetCaption(buffer, 0), 0);
    QCOMPARE(bar.GetCaption(buffer, -1), 0);
    QCOMPARE(bar.GetCaption(nullptr, 4), 0);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("UUUU"));
  }

  void offscreenSurfaceCopiesExposedRectangle_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("printer");

    QTest::newRow("screen") << qreal(1) << false;
    QTest::newRow("screen at twice the pixels") << qreal(2) << false;
    QTest::newRow("printer") << qreal(1) << true;
  }

  // A fill over the whole target plus a column one device pixel wide, drawn
  // in target coordinates: on screen only the exposed rectangle may change,
  // and only when the surface ends; a printer gets all of it directly.
  void offscreenSurfaceCopiesExposedRectangle() {
    QFETCH(qreal, ratio);
    QFETCH(bool, printer);

    const QSize logical(40, 30);
    const QRect exposed(10, 5, 20, 10);
    const int column = 14;
    // Sized in device pixels: 40 x 30 at ratio 1 and 80 x 60 at ratio 2. Setting the ratio below
    // lets both be painted in the same logical coordinates.
    QImage target((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::white);
    PrinterLikeDevice printerDevice(target);
    QFont font;
    font.setPixelSize(17);
    {
      QPainter painter;
      QVERIFY(printer ? painter.begin(&printerDevice) : painter.begin(&target));
      painter.setFont(font);
      // Declared after the painter and therefore destroyed before it, so the painter is still
      // active when the surface copies its content to the target.
      COffscreenDC dc(painter, exposed);
      QCOMPARE(dc.IsMemorySurface(), !printer);
      // The surface paints with a painter whose font must match the caller's; 17 pixels was set
      // above to make that visible.
      QCOMPARE(dc.Painter().font().pixelSize(), 17);
      dc.Painter().fillRect(QRect(QPoint(0, 0), logical), Qt::blue);
      // 1 / ratio logical units are one device pixel, so at ratio 2 the column is half a unit
      // wide. A surface buffered at ratio 1 could not reproduce it.
      dc.Painter().fillRect(QRectF(column, exposed.top(), 1 / ratio, exposed.height()), Qt::red);
      // While the surface exists the screen target must still be entirely white. A printer is left
      // out because its drawing arrives at once.
      if (!printer) QCOMPARE(CountInk(target, Qt::white, 0, target.width()), 0);
    }

    // At ratio 2 the rectangle (10, 5, 20 x 10) becomes (20, 10, 40 x 20) in device pixels, and
    // the red column moves from 14 to 28.
    const QRect exposedPixels(exposed.topLeft() * ratio, exposed.size() * ratio);
    const QRect drawnPixels = printer ? target.rect() : exposedPixels;
    const int redColumn = static_cast<int>(column * ratio);
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) {
        QColor expected = drawnPixels.contains(x, y) ? QColor(Qt::blue) : QColor(Qt::white);
        // The column was drawn only over the exposed rows, so red is limited to them for the
        // printer as well, although its blue covers the whole target.
        if (x == redColumn && exposedPixels.contains(x, y)) expected = Qt::red;
        if (QColor(target.pixel(x, y)) != expected) {
          QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3, expected %4")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(target.pixel(x, y)).name(), expected.name())));
        }
      }
    }
  }

 private:
  QPalette m_savedPalette;
};

}  // namespace combicalc

// Creates the QApplication that the widgets need and runs the test class. The moc output is
// included after it because a Q_OBJECT class defined in a .cpp file needs its meta-object code in
// the same translation unit.
QTEST_MAIN(combicalc::CaptionProgressCtrlTest)
#include "captionprogressctrl_test.moc"
