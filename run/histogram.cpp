#include "histogram.h"

#include <algorithm>
#include <cmath>

namespace combicalc {
namespace {

// The smallest round number (1, 2, 2.5 or 5 times a power of ten) not below width.
double RoundWidthUp(double width) {
  const double power = std::pow(10.0, std::floor(std::log10(width)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    // A little slack: 0.3 / 0.1 is 2.9999999999999996, and must stay 3 tenths, not 5.
    if (m * power >= width * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

double Quantile(std::span<double> values, double q) {
  const auto k = static_cast<size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

}  // namespace

int64_t CHistogram::LargestCount() const {
  return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

double ChooseBinWidth(std::span<double> values) {
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double range = *hi - *lo;
  if (!(range > 0)) return 1;
  const auto n = static_cast<double>(values.size());
  double width = range / (std::log2(n) + 1);
  const double iqr = Quantile(values, 0.75) - Quantile(values, 0.25);
  if (iqr > 0) width = std::min(width, 2 * iqr / std::cbrt(n));
  width = std::max(width, range / static_cast<double>(kMaxHistogramBins));
  double round = RoundWidthUp(width);
  // The first edge moves down to a multiple of the width, which can take one bin more.
  while (std::floor(*hi / round) - std::floor(*lo / round) + 1 > static_cast<double>(kMaxHistogramBins)) {
    round = RoundWidthUp(round * 1.0001);
  }
  return round;
}

CHistogram MakeHistogram(std::span<double> values, int64_t notWeighed, ResultQuantity quantity, int decimals) {
  CHistogram h;
  h.quantity = quantity;
  h.decimals = decimals;
  h.notWeighed = notWeighed;
  if (values.empty()) return h;

  double sum = 0;
  for (const double v : values) sum += v;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  h.minimum = *lo;
  h.maximum = *hi;
  h.weighed = static_cast<int64_t>(values.size());
  h.mean = sum / static_cast<double>(values.size());
  h.binWidth = ChooseBinWidth(values);
  h.binStart = std::floor(h.minimum / h.binWidth) * h.binWidth;
  const auto bins = static_cast<size_t>(std::floor((h.maximum - h.binStart) / h.binWidth)) + 1;
  h.counts.assign(std::min(bins, kMaxHistogramBins + 1), 0);
  const size_t last = h.counts.size() - 1;
  for (const double v : values) {
    const double position = std::floor((v - h.binStart) / h.binWidth);
    size_t bin = position <= 0 ? 0 : std::min(static_cast<size_t>(position), last);
    // The division can land a value on an edge one bin off; the edges decide.
    while (bin > 0 && v < h.BinLow(bin)) --bin;
    while (bin < last && v >= h.BinLow(bin + 1)) ++bin;
    ++h.counts[bin];
  }
  // Rounding in the count of bins can add one that stays empty.
  if (h.counts.size() > 1 && h.counts.back() == 0) h.counts.pop_back();
  return h;
}

CHistogram MakeHistogram(const CCombinationResult& result) {
  std::vector<double> values;
  values.reserve(static_cast<size_t>(result.RowCount()));
  int64_t notWeighed = 0;
  result.ForEachRow([&](const CProductRow& row) {
    if (row.weighed) {
      values.push_back(row.value);
    } else {
      ++notWeighed;
    }
  });
  return MakeHistogram(values, notWeighed, result.Quantity(), result.DecimalPlaces());
}

}  // namespace combicalc
