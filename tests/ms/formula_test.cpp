#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "ms/exactmass.h"
#include "ms/matchtable.h"

namespace combicalc {
namespace {

TEST(HillFormula, CarbonHydrogenThenBySymbol) {
  struct Case {
    std::string_view typed;
    std::string_view hill;
  } cases[] = {
      {"O2N4H10C8", "C8H10N4O2"},
      {"C2H5Cl", "C2H5Cl"},
      {"CaCO3", "CCaO3"},
      {"NaCl", "ClNa"},  // no carbon: every element by symbol, H too
      {"SO4H2", "H2O4S"},
      {"C6H12O6C", "C7H12O6"},           // a symbol written twice adds up
      {"C5[13C]H12O6", "C5[13C]H12O6"},  // a label after its element
      {"CD3OH", "CHD3O"},
      {"OTH", "HTO"},  // T is a hydrogen isotope, after H
      {"C", "C"},
      {"H", "H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ElementCounts counts;
    ASSERT_TRUE(ReadElementFormula(c.typed, counts));
    EXPECT_EQ(HillFormula(counts), c.hill);
  }
  // Counts of zero are left out.
  EXPECT_EQ(HillFormula({{7, 0}, {5, 2}, {0, 6}}), "C2H6");
  EXPECT_EQ(HillFormula({}), "");
}

// What a table written from cells of text stores as a number: a plain
// decimal only, so that product numbers such as 007 or 1E11 stay text.
TEST(IsPlainDecimal, OnlyPlainDecimalsAreNumbers) {
  struct Case {
    std::string_view text;
    bool number;
  } cases[] = {
      {"150.5", true}, {"0", true},      {"0.25", true},  {"-1.20", true}, {"195087652", true}, {"", false},
      {"-", false},    {"007", false},   {"00", false},   {"1E11", false}, {"1.", false},       {".5", false},
      {"+1", false},   {"1.2.3", false}, {"T11a", false}, {"1,5", false},  {"-.5", false},      {"12 ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainDecimal(c.text), c.number) << '"' << c.text << '"';
}

// The tables' fixed decimals are printf's, ties and extremes included, for
// AppendFixed as for FormatFixed.
TEST(FormatFixed, AsPrintfWritesIt) {
  std::vector<double> values = {0.5,
                                1.5,
                                2.5,
                                0.125,
                                -0.125,
                                1e-7,
                                -0.0,
                                195.0876524999999,
                                1e300,
                                -1e308,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min()};
  // AppendFixed's own edges: a last decimal of about one half, the largest
  // numbers it writes itself, the smallest, and negative ones.
  values.insert(values.end(), {195.0876525,
                               195.08765249999,
                               195.08765250001,
                               104.0706045,
                               1e-6,
                               5e-7,
                               4.9999999e-7,
                               9999999.9999995,
                               9999999.999999,
                               1e7,
                               1e7 + 0.0000005,
                               0.9999995,
                               999.9999995,
                               -2.345,
                               -0.004,
                               -0.005,
                               -1e-9,
                               99999999999.995,
                               1e11 - 0.005,
                               -1e11 + 0.00499,
                               0.125e-2});
  std::mt19937_64 random(3);
  for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(static_cast<double>(random() >> 11), -40) - 4096);
  // Masses and m/z as tables write them, many near a half in the 7th decimal.
  for (int i = 0; i < 20000; ++i) {
    const double mass = std::ldexp(static_cast<double>(random() >> 11), -53) * 3000;
    values.push_back(i % 2 ? mass : (std::floor(mass * 1e6) + 0.5) / 1e6);
    values.push_back((i % 2 ? -1 : 1) * (std::floor(mass * 100) + 0.5) / 100);
  }
  for (const double v : values) {
    for (const int decimals : {0, 2, 6}) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      EXPECT_EQ(FormatFixed(v, decimals), expected) << decimals;
      std::string appended = "x";
      AppendFixed(appended, v, decimals);
      EXPECT_EQ(appended, "x" + std::string(expected)) << v << ' ' << decimals;
    }
  }
}

}  // namespace
}  // namespace combicalc
