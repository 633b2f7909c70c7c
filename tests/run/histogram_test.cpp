#include "run/histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "runfixture.h"

namespace combicalc::test {
namespace {

// The bin a value belongs in by the edges alone, scanning every bin.
size_t BinOf(const CHistogram& h, double v) {
  for (size_t i = 0; i + 1 < h.counts.size(); ++i) {
    if (v >= h.BinLow(i) && v < h.BinHigh(i)) return i;
  }
  return h.counts.size() - 1;
}

// What every histogram must be, whatever its values.
void ExpectConsistent(const CHistogram& h, const std::vector<double>& values) {
  ASSERT_FALSE(h.counts.empty());
  EXPECT_LE(h.counts.size(), kMaxHistogramBins);
  EXPECT_LE(h.binStart, h.minimum);
  EXPECT_GT(h.BinHigh(h.counts.size() - 1), h.maximum) << "the maximum lies inside the last bin";
  EXPECT_GT(h.counts.front(), 0);
  EXPECT_GT(h.counts.back(), 0);
  // A round width: 1, 2, 2.5 or 5 times a power of ten.
  const double mantissa = h.binWidth / std::pow(10.0, std::floor(std::log10(h.binWidth)));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 2.5) < 1e-9 ||
              std::abs(mantissa - 5) < 1e-9)
      << h.binWidth;
  // The first edge is a multiple of the width.
  const double multiple = h.binStart / h.binWidth;
  EXPECT_NEAR(multiple, std::round(multiple), 1e-6);

  std::vector<int64_t> counts(h.counts.size(), 0);
  for (const double v : values) {
    const size_t bin = BinOf(h, v);
    ++counts[bin];
  }
  EXPECT_EQ(counts, h.counts);
  EXPECT_EQ(h.weighed, static_cast<int64_t>(values.size()));
}

class Histogram : public RunFixture {};

// The counts of a run with products that cannot be weighed, against its rows.
TEST_F(Histogram, CountsAreThoseOfTheRows) {
  Fill(ListKind::Template, {"CH", "Gly", "GlyGly", "C6H12O6", "CH3COOH", "C2H5OH"});
  Fill(ListKind::Block1, {"C", "Ala", "Val", "Leu", "Phe", "Trp", "GlyAla", "CuSO4.5H2O"});
  Fill(ListKind::Block2, {"NH3", "CH3NH2", "H2O", "C7H9N"});
  Order(kOrderTB1B2);
  dialog.ClickQuantity(ResultQuantity::Mass);
  const auto result = Run();
  ASSERT_TRUE(result);

  std::vector<double> values;
  int64_t notWeighed = 0;
  for (const RowCopy& r : Rows(*result)) {
    if (r.weighed) {
      values.push_back(r.value);
    } else {
      ++notWeighed;
    }
  }
  ASSERT_GT(notWeighed, 0);
  const CHistogram h = MakeHistogram(*result);
  EXPECT_EQ(h.quantity, ResultQuantity::Mass);
  EXPECT_EQ(h.notWeighed, notWeighed);
  EXPECT_DOUBLE_EQ(h.mean, std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()));
  EXPECT_EQ(h.minimum, *std::min_element(values.begin(), values.end()));
  EXPECT_EQ(h.maximum, *std::max_element(values.begin(), values.end()));
  ExpectConsistent(h, values);
}

TEST(HistogramBins, WidthFollowsTheSpread) {
  std::vector<double> uniform(1000), hundredths(100), outlier(1000), equal(50, 131.134);
  std::iota(uniform.begin(), uniform.end(), 0.0);
  for (size_t i = 0; i < hundredths.size(); ++i) hundredths[i] = static_cast<double>(i) * 0.01;
  for (size_t i = 0; i < outlier.size(); ++i) outlier[i] = static_cast<double>(i) * 0.01;
  outlier.back() = 1e4;
  const struct {
    const char* name;
    std::vector<double> values;
    double width;
  } kCases[] = {
      // Sturges (999 / 10.97 = 91) is below Freedman-Diaconis (2 * 500 / 10 = 100).
      {"0 to 999", uniform, 100},
      // Sturges 0.99 / 7.64 = 0.13, rounded up to 0.2.
      {"hundredths", hundredths, 0.2},
      // Two values have no quartile range: Sturges, 100 / 2.
      {"two values", {0, 100}, 50},
      // 0 to 10 and one at 10000: Freedman-Diaconis gives 1, the 100-bin cap
      // 100, which needs 101 bins from 0 to 10000; so 200.
      {"an outlier", outlier, 200},
      {"all equal", equal, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values = c.values;
    EXPECT_DOUBLE_EQ(ChooseBinWidth(values), c.width);
    std::vector<double> binned = c.values;
    const CHistogram h = MakeHistogram(binned, 0, ResultQuantity::Weight, 4);
    EXPECT_DOUBLE_EQ(h.binWidth, c.width);
    ExpectConsistent(h, c.values);
  }
}

// Values on the edges of decimal bins, where the division is a hair off.
TEST(HistogramBins, ValuesOnEdgesGoToTheBinAbove) {
  std::mt19937 random(7);
  std::vector<double> values;
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(random() % 300) * 0.1 + 100);
  std::vector<double> binned = values;
  const CHistogram h = MakeHistogram(binned, 0, ResultQuantity::Weight, 4);
  ExpectConsistent(h, values);
}

TEST(HistogramBins, NoValuesNoBins) {
  const CHistogram h = MakeHistogram(std::span<double>(), 12, ResultQuantity::Weight, 4);
  EXPECT_TRUE(h.counts.empty());
  EXPECT_EQ(h.weighed, 0);
  EXPECT_EQ(h.notWeighed, 12);
  EXPECT_EQ(h.LargestCount(), 0);
}

}  // namespace
}  // namespace combicalc::test
