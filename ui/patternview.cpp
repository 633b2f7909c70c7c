/*
 * Compares the isotope pattern calculated for one matched ion with the peaks of the list around
 * it, and draws both. MakePatternPlot does the calculation and puts the result in a CPatternPlot;
 * PaintPattern draws from that struct alone, on whatever painter it is given, and the widget keeps
 * one plot and hands it over at each paint. An empty pattern is the sign that there is nothing to
 * show: MakePatternPlot returns it when it cannot build a plot, and PaintPattern then writes a
 * message instead.
 */
#include "patternview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

// The m/z between neighbouring peaks of a pattern of charge z.
constexpr double kSpacing = 1.00336;
// Pattern peaks smaller than this share of the largest are left out.
constexpr double kSmallest = 1e-3;

// The number brings its own minus sign, so only a positive shift needs one added: 2 gives "M+2",
// -1 gives "M-1".
QString ShiftText(int shift) {
  if (shift == 0) return QStringLiteral("M");
  return QStringLiteral("M%1%2").arg(shift > 0 ? QStringLiteral("+") : QString()).arg(shift);
}

}  // namespace

CPatternPlot MakePatternPlot(const CMassIndex& index, const CMatchReport& report, int32_t row, uint32_t ion,
                             uint32_t peak, uint32_t side) {
  CPatternPlot plot;
  // A side other than 0 is looked up through report.sides further down, so without sides it has to
  // stop here.
  if (ion >= report.ions.size() || peak >= report.peaks.size() || (side != 0 && !report.sides)) return plot;
  const CLibraryMasses& library = index.Masses();
  const std::optional<ElementCounts> counts = side == 0 ? library.Counts(row) : report.sides->Counts(row, side);
  if (!counts) return plot;
  const CIon& chosen = *report.ions[ion];
  CIsotopeCalculator calculator;
  plot.pattern = calculator.Pattern(*counts, chosen, kSmallest);
  if (plot.pattern.empty()) return plot;
  const std::string hill = side == 0 ? library.HillFormula(row) : report.sides->HillFormula(row, side);
  plot.title = UiText(uitext::kPatternTitle).arg(GbkToQString(hill), UiText(chosen.name));
  // Neighbouring peaks lie closer together as the charge grows, and the sign of the charge does
  // not matter: for charge 2 or -2 half a spacing is 1.00336 / 2 / 2 = 0.25084.
  const double half = kSpacing / std::abs(chosen.charge) / 2;
  plot.low = plot.pattern.front().mz - half;
  plot.high = plot.pattern.back().mz + half;

  const CPeak& matched = report.peaks[peak];
  // The matched peak's intensity is the divisor below. Where it is absent or not positive, every
  // observed peak keeps relative at -1 and is drawn without a height.
  const bool intensities = matched.hasIntensity && matched.intensity > 0;
  for (uint32_t p = 0; p < report.peaks.size(); ++p) {
    const CPeak& observed = report.peaks[p];
    if (observed.mz < plot.low || observed.mz > plot.high) continue;
    CPatternPlot::Observed o;
    o.peak = p;
    o.mz = observed.mz;
    // The matched peak itself comes to 1; against its 2000, a peak of 500 comes to 0.25.
    if (intensities && observed.hasIntensity) o.relative = observed.intensity / matched.intensity;
    // The first pattern peak that accepts the m/z wins, so where two tolerances overlap the shift
    // is that of the earlier one, not necessarily of the nearer.
    for (const CIsotopePeak& theory : plot.pattern) {
      if (report.tolerance.Accepts(observed.mz, theory.mz)) {
        o.onPattern = true;
        o.shift = theory.shift;
        break;
      }
    }
    plot.observed.push_back(o);
  }
  // Peaks were collected in the report's order; o.peak still holds that position after the sort.
  std::sort(plot.observed.begin(), plot.observed.end(),
            [](const CPatternPlot::Observed& a, const CPatternPlot::Observed& b) { return a.mz < b.mz; });
  return plot;
}

void PaintPattern(QPainter& painter, const QRectF& area, const CPatternPlot& plot) {
  // The pen and the render hint change below, so each way out, the early returns included, needs
  // its own restore.
  painter.save();
  painter.fillRect(area, Qt::white);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetricsF metrics(painter.font());
  const double line = metrics.height();
  if (plot.pattern.empty()) {
    painter.setPen(Qt::darkGray);
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, UiText(uitext::kPatternNone));
    painter.restore();
    return;
  }

  // Room for the title and legend above, the m/z labels below, the
  // percentages on the left.
  const QRectF plotArea =
      area.adjusted(metrics.horizontalAdvance(QStringLiteral("100%")) + 10, 2.5 * line + 6, -10, -(2 * line + 6));
  // This also stops a width or height that the margins have made negative, before the scales below
  // use it.
  if (plotArea.width() < 20 || plotArea.height() < 20) {
    painter.restore();
    return;
  }
  // Starting at 1 keeps the 100 % line inside the plot, and a relative of -1 cannot lower it. With
  // a tallest peak of 1.5, top becomes 1.65 and the 100 % line stands at about 61 % of the height.
  double top = 1;
  for (const CIsotopePeak& p : plot.pattern) top = std::max(top, p.relative);
  for (const CPatternPlot::Observed& o : plot.observed) top = std::max(top, o.relative);
  top *= 1.1;
  const double span = plot.high - plot.low;
  const auto x = [&](double mz) { return plotArea.left() + (mz - plot.low) / span * plotArea.width(); };
  const auto y = [&](double relative) { return plotArea.bottom() - relative / top * plotArea.height(); };

  // Title and legend.
  painter.setPen(Qt::black);
  painter.drawText(QRectF(area.left() + 6, area.top() + 4, area.width() - 12, line), Qt::AlignLeft, plot.title);
  const QColor theoryColor(120, 160, 220), observedColor(200, 40, 40), otherColor(150, 150, 150);
  // Shared by the legend calls: each one moves it past its own entry, so their order is the order
  // from left to right.
  double legendX = area.left() + 6;
  const double legendY = area.top() + 6 + line;
  const auto legend = [&](const QColor& color, const QString& text, double width) {
    painter.fillRect(QRectF(legendX, legendY + line * 0.3, width, line * 0.5), color);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(legendX + 14, legendY + metrics.ascent()), text);
    legendX += 14 + metrics.horizontalAdvance(text) + 14;
  };
  legend(theoryColor, UiText(uitext::kPatternTheory), 10);
  legend(observedColor, UiText(uitext::kPatternObserved), 3);
  legend(otherColor, UiText(uitext::kPatternOther), 3);

  // Axes: 0 and 100 % of the matched peak.
  painter.setPen(QPen(Qt::gray, 1));
  painter.drawLine(QPointF(plotArea.left(), plotArea.bottom()), QPointF(plotArea.right(), plotArea.bottom()));
  painter.drawLine(QPointF(plotArea.left(), plotArea.top()), QPointF(plotArea.left(), plotArea.bottom()));
  painter.setPen(QPen(QColor(220, 220, 220), 1, Qt::DashLine));
  painter.drawLine(QPointF(plotArea.left(), y(1)), QPointF(plotArea.right(), y(1)));
  painter.setPen(Qt::darkGray);
  for (const double level : {0.0, 1.0}) {
    painter.drawText(QRectF(area.left(), y(level) - line / 2, plotArea.left() - area.left() - 4, line),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(level * 100, 0, 'f', 0));
  }

  // The pattern as bars, each named by its shift and m/z below the axis.
  const double bar = std::clamp(plotArea.width() / static_cast<double>(plot.pattern.size()) * 0.35, 4.0, 28.0);
  for (const CIsotopePeak& p : plot.pattern) {
    const double at = x(p.mz);
    painter.fillRect(QRectF(at - bar / 2, y(p.relative), bar, plotArea.bottom() - y(p.relative)), theoryColor);
    // Its share of M above it (the small peaks are too short to read), kept
    // inside the area when the bar stands near an edge.
    const QString share = QStringLiteral("%1%").arg(p.relative * 100, 0, 'f', p.relative < 0.1 ? 2 : 1);
    const double shareWidth = metrics.horizontalAdvance(share) + 2;
    // The left limit is applied last, so a text wider than the area starts at the left edge and
    // runs over on the right.
    const double shareLeft = std::max(area.left() + 2, std::min(at - shareWidth / 2, area.right() - 2 - shareWidth));
    painter.setPen(theoryColor.darker(140));
    painter.drawText(QRectF(shareLeft, y(p.relative) - line - 4, shareWidth, line), Qt::AlignHCenter | Qt::AlignBottom,
                     share);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(at - 60, plotArea.bottom() + 2, 120, line), Qt::AlignHCenter | Qt::AlignTop,
                     ShiftText(p.shift));
    painter.setPen(Qt::darkGray);
    painter.drawText(QRectF(at - 60, plotArea.bottom() + 2 + line, 120, line), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(p.mz, 'f', 4));
  }
  // The observed peaks as sticks over them; without intensities, as dashed
  // lines the height of the plot.
  for (const CPatternPlot::Observed& o : plot.observed) {
    const QColor color = o.onPattern ? observedColor : otherColor;
    const bool known = o.relative >= 0;
    // The flat cap ends a stick exactly at its height; a square one would lengthen it by half the
    // pen's width.
    painter.setPen(QPen(color, 2.5, known ? Qt::SolidLine : Qt::DashLine, Qt::FlatCap));
    const double at = x(o.mz);
    painter.drawLine(QPointF(at, plotArea.bottom()), QPointF(at, known ? y(o.relative) : plotArea.top()));
    if (known) painter.drawEllipse(QPointF(at, y(o.relative)), 2.5, 2.5);
  }
  painter.restore();
}

CPatternView::CPatternView(QWidget* parent) : QWidget(parent) {}

// update() only schedules a paint, so several plots set in a row may lead to a single drawing of
// the last one.
void CPatternView::SetPlot(CPatternPlot plot) {
  m_plot = std::move(plot);
  update();
}

QSize CPatternView::sizeHint() const { return {320, 260}; }

QSize CPatternView::minimumSizeHint() const { return {200, 160}; }

// Lays out the plot over the whole widget, whatever part was exposed, because the scales depend on
// its full size.
void CPatternView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPattern(painter, QRectF(rect()), m_plot);
}

}  // namespace combicalc
