/*
 * Draws a CHistogram as a bar chart, for a dialog with mouse hover and for SVG or PNG files, with
 * or without a running application. All of them paint through PaintHistogram, which takes its
 * geometry from Layout. HistogramBinAt builds the same Layout from the same rectangle, so the bin
 * found under the mouse is the one drawn there. The view keeps that bin and repaints when it
 * changes. Saving paints into memory first and only then hands the bytes to WriteFileSafely.
 */
#include "histogramwindow.h"

#include <cerrno>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>

#include "io/file.h"
#include "ui/dialogunits.h"
#include "ui/filedialogs.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

const QColor kBar(76, 120, 168);
const QColor kBarHover(245, 133, 24);
const QColor kMean(200, 40, 40);
const QColor kGrid(225, 225, 225);
const QColor kAxis(60, 60, 60);

bool Mass(const CHistogram& h) { return h.quantity != ResultQuantity::Weight; }
QString Unit(const CHistogram& h) { return UiText(Mass(h) ? uitext::kMassUnit : uitext::kWeightUnit); }

// Decimals that show every multiple of step exactly (steps are round numbers).
int DecimalsOf(double step) {
  // Adds digits until step * 10^d is whole within 1e-6, a tolerance for binary rounding: 2.5 gives
  // 1, 0.05 gives 2. The search ends at 9 digits.
  int d = 0;
  while (d < 9 && std::abs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6) ++d;
  return d;
}

// A round tick step (1, 2, 2.5 or 5 times a power of ten) giving about ticks ticks.
double TickStep(double span, int ticks) {
  // span and ticks must be above zero for the logarithm. The result is the first round step not
  // below raw: a span of 120 with 8 ticks gives raw 15, power 10 and step 20.
  const double raw = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  // Here raw lies between 5 and 10 times power, as 7.4 does.
  return 10 * power;
}

// The locale groups the digits: 12345 becomes 12,345.
QString Count(int64_t n) { return QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qlonglong>(n)); }

QString Value(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Where the parts of the picture go inside rect.
struct Layout {
  Layout(const QRectF& rect, const CHistogram& h) {
    // Margins and font sizes are multiples of unit, so the whole picture scales together: 1400 by
    // 1100 gives min(20, 25) = 20. The floor of 10 keeps the text legible in a small rectangle.
    unit = std::max(10.0, std::min(rect.width() / 70, rect.height() / 44));
    title = QRectF(rect.left(), rect.top() + unit * 0.6, rect.width(), unit * 1.8);
    summary = QRectF(rect.left(), title.bottom() + unit * 0.2, rect.width(), unit * 1.4);
    plot = QRectF(QPointF(rect.left() + unit * 6.5, summary.bottom() + unit * 2.2),
                  QPointF(rect.right() - unit * 2.5, rect.bottom() - unit * 4.4));
    bins = h.counts.size();
    xLow = h.binStart;
    // Without bins, bins - 1 would wrap round to a huge index.
    xHigh = h.BinHigh(bins == 0 ? 0 : bins - 1);
    // At least 1, because TickStep and Y cannot work with a height of zero.
    yHigh = static_cast<double>(std::max<int64_t>(1, h.LargestCount()));
    // A largest count of 37 gives step 10, and the axis below then ends at ceil(39.96 / 10) * 10 =
    // 40.
    yStep = TickStep(yHigh, 5);
    // Tick labels are rounded to whole counts, so a smaller step would repeat them: a largest
    // count of 2 gives 0.5, raised to 1.
    if (yStep < 1) yStep = 1;
    yHigh = std::ceil(yHigh * 1.08 / yStep) * yStep;  // room above the highest bar for the mean's label
  }
  // Needs xHigh above xLow, so it is used only when there are bins.
  double X(double v) const { return plot.left() + (v - xLow) / (xHigh - xLow) * plot.width(); }
  // Screen y grows downwards, so count 0 lies on the bottom edge of plot and yHigh on its top
  // edge.
  double Y(double count) const { return plot.bottom() - count / yHigh * plot.height(); }

  double unit;
  QRectF title, summary, plot;
  size_t bins;
  double xLow, xHigh, yHigh, yStep;
};

QFont Font(double pixels, bool bold = false) {
  QFont f = DialogFont();
  // Sized in pixels, not points, so the text keeps its proportion to unit whatever the resolution
  // of the device. Qt does not accept a pixel size of 0.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  f.setBold(bold);
  return f;
}

}  // namespace

QString HistogramBinText(const CHistogram& h, size_t bin) {
  // bin must be a valid index; PaintHistogram checks hoverBin before it calls this. The edges take
  // their decimals from the bin width, not from h.decimals as the mean does.
  const int d = DecimalsOf(h.binWidth);
  return UiText(uitext::kHistogramBin)
      .arg(Value(h.BinLow(bin), d), Value(h.BinHigh(bin), d), Unit(h), Count(h.counts[bin]));
}

int HistogramBinAt(const QRectF& rect, const CHistogram& h, QPointF point) {
  if (h.counts.empty()) return -1;
  const Layout l(rect, h);
  if (!l.plot.contains(point)) return -1;
  // Bins are equally wide on screen, so the share of the plot's width gives the index: 130 pixels
  // into a 400 pixel plot with 20 bins is 6.5, bin 6. The height plays no part, so the space above
  // a bar counts as its bin.
  const auto bin =
      static_cast<int>(std::floor((point.x() - l.plot.left()) / l.plot.width() * static_cast<double>(l.bins)));
  // contains accepts the right edge too, where the division gives bins itself; the clamp brings
  // that back to the last bin.
  return std::clamp(bin, 0, static_cast<int>(l.bins) - 1);
}

void PaintHistogram(QPainter& p, const QRectF& rect, const CHistogram& h, int hoverBin) {
  const Layout l(rect, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(rect, Qt::white);

  p.setPen(kAxis);
  p.setFont(Font(l.unit * 1.45, true));
  p.drawText(l.title, Qt::AlignCenter, UiText(Mass(h) ? uitext::kHistogramMassTitle : uitext::kHistogramWeightTitle));
  p.setFont(Font(l.unit * 1.05));
  if (h.counts.empty()) {
    p.drawText(l.summary, Qt::AlignCenter,
               UiText(uitext::kHistogramEmpty) +
                   (h.notWeighed > 0 ? UiText(uitext::kHistogramNotWeighed).arg(Count(h.notWeighed)) : QString()));
    // This early way out needs its own restore to balance the save above. Everything after it
    // relies on at least one bin.
    p.restore();
    return;
  }
  QString summary = UiText(uitext::kHistogramSummary)
                        .arg(Count(h.weighed), Value(h.mean, h.decimals), Unit(h), Value(h.minimum, h.decimals),
                             Value(h.maximum, h.decimals));
  if (h.notWeighed > 0) summary += UiText(uitext::kHistogramNotWeighed).arg(Count(h.notWeighed));
  p.drawText(l.summary, Qt::AlignCenter, summary);

  // Grid and count ticks.
  const QFont tickFont = Font(l.unit * 0.95);
  p.setFont(tickFont);
  // The half step of slack keeps the top line although repeated adding gathers rounding errors,
  // and still stops before another step.
  for (double y = 0; y <= l.yHigh + l.yStep / 2; y += l.yStep) {
    const double py = l.Y(y);
    p.setPen(QPen(kGrid, 1));
    p.drawLine(QPointF(l.plot.left(), py), QPointF(l.plot.right(), py));
    p.setPen(kAxis);
    p.drawLine(QPointF(l.plot.left() - l.unit * 0.4, py), QPointF(l.plot.left(), py));
    p.drawText(QRectF(rect.left(), py - l.unit, l.plot.left() - rect.left() - l.unit * 0.6, l.unit * 2),
               Qt::AlignRight | Qt::AlignVCenter, Count(static_cast<int64_t>(std::llround(y))));
  }

  // The bars.
  for (size_t i = 0; i < l.bins; ++i) {
    // An empty bin gets no bar but can still be hovered; its box then stands just above the axis.
    if (h.counts[i] == 0) continue;
    const QRectF bar(QPointF(l.X(h.BinLow(i)), l.Y(static_cast<double>(h.counts[i]))),
                     QPointF(l.X(h.BinHigh(i)), l.plot.bottom()));
    p.fillRect(bar, static_cast<int>(i) == hoverBin ? kBarHover : kBar);
    // The white line parts neighbouring bars; on narrower ones it would hide too much of the
    // colour.
    if (bar.width() > 3) {
      p.setPen(QPen(Qt::white, 1));
      p.drawLine(bar.topRight(), bar.bottomRight());
    }
  }

  // Axes and value ticks, at round values across the bins.
  p.setPen(QPen(kAxis, 1.2));
  p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
  p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());
  // Ticks are never closer than the bins: a range of 4 with bins of 1 would give a step of 0.5,
  // raised to 1.
  const double xStep = std::max(TickStep(l.xHigh - l.xLow, 8), h.binWidth);
  const int xDecimals = DecimalsOf(xStep);
  // Starts at the first multiple of xStep inside the range: xLow 103 with step 5 starts at 105.
  // The 1e-9 terms keep a tick that falls exactly on either end when rounding puts it slightly
  // outside.
  for (double x = std::ceil(l.xLow / xStep - 1e-9) * xStep; x <= l.xHigh + xStep * 1e-9; x += xStep) {
    const double px = l.X(x);
    p.drawLine(QPointF(px, l.plot.bottom()), QPointF(px, l.plot.bottom() + l.unit * 0.4));
    p.drawText(QRectF(px - l.unit * 5, l.plot.bottom() + l.unit * 0.5, l.unit * 10, l.unit * 1.4),
               Qt::AlignHCenter | Qt::AlignTop, Value(x, xDecimals));
  }
  p.setFont(Font(l.unit * 1.05));
  p.drawText(QRectF(l.plot.left(), l.plot.bottom() + l.unit * 2.1, l.plot.width(), l.unit * 1.5), Qt::AlignCenter,
             UiText(Mass(h) ? uitext::kHistogramMassAxis : uitext::kHistogramWeightAxis));
  p.setFont(tickFont);
  p.drawText(QRectF(l.plot.right() - l.unit * 20, l.plot.bottom() + l.unit * 2.1, l.unit * 20, l.unit * 1.5),
             Qt::AlignRight | Qt::AlignVCenter,
             UiText(uitext::kHistogramBinWidth).arg(Value(h.binWidth, DecimalsOf(h.binWidth)), Unit(h)));
  p.save();
  // With the origin moved to the left margin and turned by -90 degrees, text runs up the page. The
  // box is therefore as wide as the plot is high and centred on the origin.
  p.translate(rect.left() + l.unit * 1.2, l.plot.center().y());
  p.rotate(-90);
  p.setFont(Font(l.unit * 1.05));
  p.drawText(QRectF(-l.plot.height() / 2, -l.unit, l.plot.height(), l.unit * 2), Qt::AlignCenter,
             UiText(uitext::kHistogramCountAxis));
  p.restore();

  // The mean: a dashed line with its value at the top.
  const double mx = l.X(h.mean);
  p.setPen(QPen(kMean, 1.6, Qt::DashLine));
  p.drawLine(QPointF(mx, l.plot.top()), QPointF(mx, l.plot.bottom()));
  p.setFont(Font(l.unit * 0.95, true));
  const QString mean = UiText(uitext::kHistogramMean).arg(Value(h.mean, h.decimals));
  const double meanWidth = QFontMetricsF(p.font()).horizontalAdvance(mean);
  // The label stands right of the line unless it would cross the plot's edge. With unit 10, the
  // edge at 620, mx 560 and a text 80 wide, 644 is too far, so it starts at 476 instead.
  const bool meanLeft = mx + l.unit * 0.4 + meanWidth > l.plot.right();
  p.setPen(kMean);
  p.drawText(
      QRectF(meanLeft ? mx - l.unit * 0.4 - meanWidth : mx + l.unit * 0.4, l.plot.top(), meanWidth, l.unit * 1.4),
      Qt::AlignLeft | Qt::AlignVCenter, mean);

  // The bin under the mouse, told in a box near its bar.
  if (hoverBin >= 0 && static_cast<size_t>(hoverBin) < l.bins) {
    const auto bin = static_cast<size_t>(hoverBin);
    const QString text = HistogramBinText(h, bin);
    p.setFont(Font(l.unit * 1.0));
    const QFontMetricsF metrics(p.font());
    const QSizeF size(metrics.horizontalAdvance(text) + l.unit * 1.2, metrics.height() + l.unit * 0.6);
    const double barTop = l.Y(static_cast<double>(h.counts[bin]));
    double x = l.X((h.BinLow(bin) + h.BinHigh(bin)) / 2) - size.width() / 2;
    // Slides the box inwards at the outer bars. clamp needs its bounds in order, so the box must
    // be no wider than the plot.
    x = std::clamp(x, l.plot.left(), l.plot.right() - size.width());
    // Just above the bar, but at least 1.6 units below the plot's top, which leaves the row of the
    // mean's label free.
    const double y = std::max(l.plot.top() + l.unit * 1.6, barTop - size.height() - l.unit * 0.4);
    const QRectF box(QPointF(x, y), size);
    p.setPen(QPen(kBarHover, 1.2));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, l.unit * 0.3, l.unit * 0.3);
    p.setPen(kAxis);
    p.drawText(box, Qt::AlignCenter, text);
  }
  p.restore();
}

bool SaveHistogramPicture(const CHistogram& h, const QString& path, CFileFault& fault, PipeWait wait) {
  const QRectF rect(0, 0, kHistogramPictureWidth, kHistogramPictureHeight);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The name alone decides the format: ".svg" in either case gives SVG, and any other ending gives
  // PNG.
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(rect.size().toSize());
    svg.setViewBox(rect);
    svg.setTitle(UiText(Mass(h) ? uitext::kHistogramMassTitle : uitext::kHistogramWeightTitle));
    // Declared after svg, so it is destroyed first; that ends the painting and completes the SVG
    // in the buffer before bytes is written out.
    QPainter painter(&svg);
    PaintHistogram(painter, rect, h);
  } else {
    QImage image(rect.size().toSize(), QImage::Format_RGB32);
    {
      // The inner block ends the painter before the image is encoded.
      QPainter painter(&image);
      PaintHistogram(painter, rect, h);
    }
    if (!image.save(&buffer, "PNG")) {
      // Encoding into memory fails only when memory does.
      fault.error = ENOMEM;
      return false;
    }
  }
  return WriteFileSafely(QFile::encodeName(path).toStdString(),
                         std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), fault, wait);
}

bool RenderHistogramFile(const CHistogram& h, const std::string& path, std::string& reason) {
  char name[] = "combicalc";
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {name, platformOption, platform, nullptr};
  // QGuiApplication takes argc by reference and may change argv, so both are writable locals.
  int argc = 3;
  std::unique_ptr<QGuiApplication> app;
  QtMessageHandler previous = nullptr;
  // Qt allows one application object per process, so a running one is used as it is.
  if (QGuiApplication::instance() == nullptr) {
    // Qt's notes about the session (no runtime folder, no display) mean nothing
    // for a file; a failure reaches the caller as the reason.
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A file needs no screen: the off-screen platform works with or without a
    // display. Named on the application's own command line, which Qt prefers
    // to the environment; the environment stays as it is.
    // The arguments outlive the application, which ends with this function.
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  CFileFault fault;
  // Unlike the windows, which pass NoWait, this caller lets the write wait for a pipe's reader.
  const bool saved = SaveHistogramPicture(h, QFile::decodeName(QByteArray::fromStdString(path)), fault, PipeWait::Wait);
  if (!saved) reason = fault.Reason();
  // Only a handler replaced above is put back.
  if (app) qInstallMessageHandler(previous);
  return saved;
}

CHistogramView::CHistogramView(const CHistogram& histogram, QWidget* parent) : QWidget(parent), m_histogram(histogram) {
  // Without tracking, Qt reports mouse moves only while a button is held.
  setMouseTracking(true);
  setMinimumSize(480, 300);
}

void CHistogramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintHistogram(painter, QRectF(rect()), m_histogram, m_hover);
}

void CHistogramView::mouseMoveEvent(QMouseEvent* event) {
  const int bin = HistogramBinAt(QRectF(rect()), m_histogram, event->position());
  // Each repaint draws the whole chart, so moves within one bin cause none.
  if (bin != m_hover) {
    m_hover = bin;
    update();
  }
}

// No move event follows once the mouse is outside, so the highlight has to be cleared here.
void CHistogramView::leaveEvent(QEvent*) {
  if (m_hover >= 0) {
    m_hover = -1;
    update();
  }
}

CHistogramWindow::CHistogramWindow(CHistogram histogram, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_histogram(std::move(histogram)) {
  setWindowTitle(UiText(uitext::kHistogramWindowTitle));
  setFont(DialogFont());
  // The view is given the member, because the parameter has already been moved from.
  m_view = new CHistogramView(m_histogram, this);
  m_view->setObjectName(QStringLiteral("histogram"));
  auto* saveAs = new QPushButton(UiText(uitext::kSaveAs), this);
  saveAs->setObjectName(QStringLiteral("saveAs"));
  auto* close = new QPushButton(UiText(uitext::kClose), this);
  close->setObjectName(QStringLiteral("close"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveAs);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_view, 1);
  layout->addLayout(buttons);
  // The extra 50 pixels are for the button row, so the view opens at about the size of a saved
  // picture.
  resize(kHistogramPictureWidth, kHistogramPictureHeight + 50);
  connect(saveAs, &QPushButton::clicked, this, &CHistogramWindow::OnSaveAs);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  close->setDefault(true);
  close->setFocus();
}

void CHistogramWindow::OnSaveAs() {
  QStringList filters;
  for (std::string_view f : uitext::kPictureFilters) filters << UiText(f);
  CFileDialogBase dialog(false, QStringLiteral("png"), QString(), filters, this);
  const std::optional<QString> path = dialog.Choose();
  if (path) SaveTo(*path);
}

bool CHistogramWindow::SaveTo(const QString& path) {
  // The work uses path instead of file.name because SaveHistogramPicture reads the format from it
  // and encodes the name itself. Capturing by reference is enough, as the command finishes before
  // this function returns.
  return RunFileCommand(this, path, uitext::kCannotSave, [this, &path](const CUserFile& file, CFileFault& fault) {
    return SaveHistogramPicture(m_histogram, path, fault, file.write);
  });
}

}  // namespace combicalc
