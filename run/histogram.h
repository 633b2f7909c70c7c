#pragma once
// The distribution of a run's values (molecular weights or masses): counts in
// bins of one round width, with the mean and the range of the products that
// can be weighed.

#include <cstdint>
#include <span>
#include <vector>

#include "combination.h"

namespace combicalc {

struct CHistogram {
  ResultQuantity quantity = ResultQuantity::Weight;
  int decimals = 4;     // the run's decimals, for the mean and the range
  double binStart = 0;  // the lower edge of the first bin
  double binWidth = 1;
  // Products per bin. Bin i holds the values from BinLow(i) up to, not
  // including, BinLow(i + 1); the last bin also holds its upper edge.
  std::vector<int64_t> counts;
  int64_t weighed = 0;     // products with a value (the sum of the counts)
  int64_t notWeighed = 0;  // products that cannot be weighed (in no bin)
  double mean = 0;
  double minimum = 0;
  double maximum = 0;

  double BinLow(size_t bin) const { return binStart + static_cast<double>(bin) * binWidth; }
  double BinHigh(size_t bin) const { return BinLow(bin + 1); }
  int64_t LargestCount() const;
};

// The most bins a histogram has; a wider spread gets wider bins.
inline constexpr size_t kMaxHistogramBins = 100;

// A bin width for values spread from minimum to maximum: the width of the
// Freedman-Diaconis rule (twice the interquartile range over the cube root of
// the count) or of Sturges' rule (the range over 1 + log2 of the count),
// whichever is smaller, widened so that there are at most kMaxHistogramBins
// bins, then rounded up to a round number (1, 2, 2.5 or 5 times a power of ten).
// values must not be empty; it is reordered. All values equal: width 1.
double ChooseBinWidth(std::span<double> values);

// Bins values (reordered) of a run with notWeighed products that cannot be
// weighed. The first bin starts at the largest multiple of the width not above
// the smallest value. No values: no bins, mean and range 0.
CHistogram MakeHistogram(std::span<double> values, int64_t notWeighed, ResultQuantity quantity, int decimals);

// Enumerates the run's products once and bins their values.
CHistogram MakeHistogram(const CCombinationResult& result);

}  // namespace combicalc
