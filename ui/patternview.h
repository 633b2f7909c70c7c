#pragma once
// A product's isotope pattern against the observed peaks: for the ion of a
// match, the pattern's M, M+1, M+2… as bars and the peaks of the list that lie
// near them as sticks, intensities relative to the matched peak.

#include <QString>
#include <QWidget>
#include <vector>

#include "ms/isotopepattern.h"
#include "ms/matchtable.h"

class QPainter;

namespace combicalc {

struct CPatternPlot {
  QString title;                      // formula (Hill order) and ion; empty when nothing is shown
  std::vector<CIsotopePeak> pattern;  // by shift, relative to M
  // A peak of the list within the drawn m/z range.
  struct Observed {
    uint32_t peak = 0;  // position in the report's peaks
    double mz = 0;
    double relative = -1;    // intensity relative to the matched peak's; below 0 without intensities
    bool onPattern = false;  // within the tolerance of one of the pattern's peaks
    int shift = 0;           // that peak's shift, when onPattern
  };
  std::vector<Observed> observed;  // by m/z
  double low = 0, high = 0;        // the m/z range drawn
};

// The plot of product row (or of its side product side, a change of the
// report's sides, when not 0) seen as ion (a position in the report's ions)
// at the report's peak (its monoisotopic peak): the pattern's peaks down to
// 0.1 % of the largest, and the report's peaks from half a spacing below the
// first to half a spacing above the last.
CPatternPlot MakePatternPlot(const CMassIndex& index, const CMatchReport& report, int32_t row, uint32_t ion,
                             uint32_t peak, uint32_t side = 0);

// Draws plot in area.
void PaintPattern(QPainter& painter, const QRectF& area, const CPatternPlot& plot);

class CPatternView : public QWidget {
  Q_OBJECT
 public:
  explicit CPatternView(QWidget* parent = nullptr);

  void SetPlot(CPatternPlot plot);
  const CPatternPlot& Plot() const { return m_plot; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CPatternPlot m_plot;
};

}  // namespace combicalc
