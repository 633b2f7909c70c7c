#include <gtest/gtest.h>

#include <string>

#include "chem/expression.h"
#include "chem/formula.h"

namespace combicalc {
namespace {

struct WeighCase {
  std::string expression;
  std::string symbolForm;
  std::string elementFormula;
  double weight;  // kBadSymbolValue with badSymbol set for an unknown symbol
  double mass;
  std::string canonical;  // empty for an unknown symbol: the text stays as it was
  std::string badSymbol = "";
};

// The whole preparation of one entry: normalise, expand, weigh.
void CheckWeigh(const WeighCase& c) {
  SCOPED_TRACE("expression: " + c.expression);
  for (ResultQuantity q : {ResultQuantity::Weight, ResultQuantity::Mass}) {
    std::string text = c.expression;
    ASSERT_EQ(NormalizeExpression(text), kStatusAllRight);
    const auto symbolForm = ExpandSymbols(text);
    ASSERT_TRUE(symbolForm.has_value());
    EXPECT_EQ(*symbolForm, c.symbolForm);
    EXPECT_EQ(text, c.elementFormula);
    std::string bad = "untouched";
    const double value = WeighFormula(text, q, bad);
    EXPECT_EQ(value, q == ResultQuantity::Weight ? c.weight : c.mass);
    if (c.badSymbol.empty()) {
      EXPECT_EQ(text, c.canonical);
      EXPECT_EQ(bad, "untouched");
    } else {
      EXPECT_EQ(text, c.elementFormula);
      EXPECT_EQ(bad, c.badSymbol);
    }
  }
}

TEST(WeighFormula, WholeSequenceExamples) {
  const WeighCase cases[] = {
      {"C6H12O6", "C6H12O6", "C6H12O6", 180.15719604492188, 180.06338500976562, "C6H12O6"},
      {"H2O", "H2O", "H2O1", 18.015199661254883, 18.010562896728516, "H2O"},
      {"NaCl", "NaCl", "Na1Cl1", 58.442771911621094, 57.95865249633789, "NaCl"},
      {"CuSO4.5H2O", "CuSO9H10", "Cu1S1O9H10", 249.68260192871094, 249.55523681640625, "CuSO9H10"},
      {"Ca(OH)2", "CaO2H2", "Ca1O2H2", 74.0946044921875, 74.08547973632812, "CaO2H2"},
      {"GlyAla", "GlyAla", "C5H10O3N2", 146.14559936523438, 146.0691375732422, "C5H10O3N2"},
      {"GlyGlyGly", "Gly3", "C6H11O4N3", 189.17059326171875, 189.074951171875, "C6H11O4N3"},
      {"(Gly)3", "Gly3", "C6H11O4N3", 189.17059326171875, 189.074951171875, "C6H11O4N3"},
      {"CysMet", "CysMet", "C8H16O3N2S2", 252.34600830078125, 252.06361389160156, "C8H16O3N2S2"},
      {"CH3COOHGlyAlaNH3", "C2H7O2GlyAlaN", "C7H13O3N3", 187.197998046875, 187.09567260742188, "C7H13O3N3"},
      {"HGlyAlaOH", "H2GlyAlaO", "H8O2C5N2", 128.13040161132812, 128.05857849121094, "H8O2C5N2"},
      {"MeOH", "MeOH", "O1H4C1", 32.04199981689453, 32.026214599609375, "OH4C"},
      {"PhCOOH", "PhCO2H", "C7O2H6", 122.12320709228516, 122.03677368164062, "C7O2H6"},
      {"Pr", "Pr", "C3H7", 43.08830261230469, 43.054771423339844, "C3H7"},
      {"Aa", "Aa", "Aa1", 227.0, 227.0, "Aa"},
      {"C0H2", "C0H2", "H2", 2.0157999992370605, 2.0156493186950684, "H2"},
      {"Xx3", "Xx3", "Xx3", kBadSymbolValue, kBadSymbolValue, "", "Xx"},
      {"GlyXx", "GlyXx", "Xx1C2H5O2N1", kBadSymbolValue, kBadSymbolValue, "", "Xx"},
      {"", "", "", 0.0, 0.0, ""},
      {"123", "", "", 0.0, 0.0, ""},
  };
  for (const auto& c : cases) CheckWeigh(c);
}

// A lone hydrogen or oxygen entry gets the peptide correction as well. The values
// were summed independently in single precision from the formulas.
TEST(ExpandSymbols, LoneEntryIsCorrected) {
  const WeighCase cases[] = {
      {"Gly3", "Gly3", "C6H11O4N3", 189.17059326171875, 189.074951171875, "C6H11O4N3"},
      {"Gly", "Gly", "C2H5O2N1", 75.06700134277344, 75.03202819824219, "C2H5O2N"},
      {"GlyH2", "GlyH2", "H5C2O1N1", 59.06760025024414, 59.037109375, "H5C2ON"},
      {"Ala2", "Ala2", "C6H12O3N2", 160.17239379882812, 160.0847930908203, "C6H12O3N2"},
  };
  for (const auto& c : cases) CheckWeigh(c);
}

// The end flag looks at the piece before the last one: after an ignored last
// piece that is a count, so a trailing symbol without a count does not count.
TEST(ExpandSymbols, EndGroupFlags) {
  struct Case {
    std::string normalized;
    std::string elementFormula;
  };
  const Case cases[] = {
      {"Gly1H1", "H4C2O1N1"},         // ends with H: one water
      {"H1Gly1", "H4C2O1N1"},         // begins with H: one water
      {"H1Gly1H1", "H3C2N1"},         // both: two waters, O reaches 0 and vanishes
      {"Gly1H\xD6\xD0", "C2H5O2N1"},  // "H中" has no count: ignored, and no end group
      {"Gly1Ala1", "C5H10O3N2"},      // amino acids at both ends: one bond only
      {"Me1Gly1", "C3H6O1N1"},        // a group counts as an end group
      {"D1Gly1", "D1C2H3O1N1"},       // so do D and labels; the water comes off H and O
      {"[13C]1Gly1", "[13C]1C2H3O1N1"}, {"Gly1[15N]1", "[15N]1C2H3O1N1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalized);
    std::string text = c.normalized;
    ASSERT_TRUE(ExpandSymbols(text).has_value());
    EXPECT_EQ(text, c.elementFormula);
  }
}

TEST(ExpandSymbols, CountsBeyondInt32AreRefused) {
  for (const char* e : {"C2147483648", "Gly1000000000", "C2000000000C2000000000", "Trp200000000", "Gly1Gly2147483647",
                        "H2147483647O1Gly2"}) {
    SCOPED_TRACE(e);
    std::string text = e;
    ASSERT_EQ(NormalizeExpression(text), kStatusAllRight);
    const std::string normalized = text;
    EXPECT_FALSE(ExpandSymbols(text).has_value());
    EXPECT_EQ(text, normalized);
  }
  std::string fits = "C2147483647";
  ASSERT_TRUE(ExpandSymbols(fits).has_value());
  EXPECT_EQ(fits, "C2147483647");
}

TEST(ExpandSymbols, ManyPairsMergeInFirstOccurrenceOrder) {
  // Long enough to take the hashed merge.
  std::string text;
  for (int i = 0; i < 200; ++i) text += (i % 2 ? "O1" : "C2");
  text += "N1";
  const auto form = ExpandSymbols(text);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(*form, "C200O100N");
  EXPECT_EQ(text, "C200O100N1");
}

TEST(WeighFormula, CountBeyondInt32IsRefused) {
  std::string text = "C99999999999";
  std::string bad;
  EXPECT_EQ(WeighFormula(text, ResultQuantity::Weight, bad), kTooLargeValue);
  EXPECT_EQ(text, "C99999999999");
  EXPECT_TRUE(bad.empty());
}

TEST(WeighFormula, UnexpandedTextMeetsPraseodymiumAndFailsOnGroups) {
  std::string pr = "Pr1";
  std::string bad;
  EXPECT_EQ(WeighFormula(pr, ResultQuantity::Weight, bad), static_cast<double>(static_cast<float>(140.9077)));
  std::string me = "Me1";
  EXPECT_EQ(WeighFormula(me, ResultQuantity::Weight, bad), kBadSymbolValue);
  EXPECT_EQ(bad, "Me");
  // D, T and labels weigh their exact mass in both columns; a label of an
  // isotope that the data do not know is a bad symbol.
  for (const ResultQuantity q : {ResultQuantity::Weight, ResultQuantity::Mass}) {
    std::string heavy = "D2T1[13C]1";
    EXPECT_EQ(
        WeighFormula(heavy, q, bad),
        static_cast<double>(static_cast<float>(static_cast<float>(2 * 2.01410177812) + 3.0160492779f) + 13.00335484f));
    EXPECT_EQ(heavy, "D2T[13C]");
  }
  std::string unknown = "C1[99C]1";
  EXPECT_EQ(WeighFormula(unknown, ResultQuantity::Mass, bad), kBadSymbolValue);
  EXPECT_EQ(bad, "[99C]");
  // A count of 0 adds nothing and stays in the canonical formula.
  std::string zero = "C0H2";
  EXPECT_EQ(WeighFormula(zero, ResultQuantity::Weight, bad), static_cast<double>(static_cast<float>(2 * 1.0079)));
  EXPECT_EQ(zero, "C0H2");
}

TEST(RemoveWater, Examples) {
  struct Case {
    std::string text;
    int32_t n;
    std::string result;
  };
  const Case cases[] = {
      {"C2H6O1", 1, "C2H4"},     {"C5H10O3N2", 1, "C5H8O2N2"},
      {"H2O1", 2, "H-2O-1"},     {"H4O2H3", 1, "H2O1H1"},  // every H pair is reduced
      {"C6H12O6", 0, "C6H12O6"}, {"", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const auto copy = RemoveWater(text, c.n);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(*copy, c.result);
  }
  // A negative count cannot be read back: the weighing names the pair.
  std::string negative = "H-2O-1";
  std::string bad;
  EXPECT_EQ(WeighFormula(negative, ResultQuantity::Weight, bad), kBadSymbolValue);
  EXPECT_EQ(bad, "H-2");

  std::string huge = "H1";
  EXPECT_FALSE(RemoveWater(huge, 2147483647).has_value());
  EXPECT_EQ(huge, "H1");
}

// Hill order: C, H, then alphabetical; without carbon all alphabetical; D, T and
// labels right after their element's own symbol.
TEST(HillFormula, Order) {
  struct Case {
    std::string formula;
    std::optional<std::string> hill;
  };
  const Case cases[] = {
      {"C6H13O2N3", "C6H13N3O2"},
      {"C5H10O3N2", "C5H10N2O3"},  // the element formula, counts of 1 written
      {"OH4C", "CH4O"},
      {"C8H16O3N2S2", "C8H16N2O3S2"},
      {"CuSO9H10", "CuH10O9S"},  // no carbon: all alphabetical
      {"Na1Cl1", "ClNa"},
      {"H2O", "H2O"},
      {"CaCl2", "CaCl2"},  // calcium without carbon: Ca before Cl
      {"ClC2H5", "C2H5Cl"},
      {"Co1C1", "CCo"},       // C before Co, Co among the others
      {"CH3CH2OH", "C2H6O"},  // a symbol written twice adds up
      {"C0H2", "H2"},         // a count of 0 vanishes, and with it the carbon
      {"D2O", "D2O"},
      {"OHD", "HDO"},    // D right after H, also without carbon
      {"ODNa", "DNaO"},  // D in the place of H
      {"CD3OD", "CD4O"},
      {"T2OH2", "H2T2O"},
      {"C5[13C]H12O6", "C5[13C]H12O6"},
      {"[13C]6H12O6", "[13C]6H12O6"},
      {"[13C]O2", "[13C]O2"},  // labelled carbon is carbon
      {"[15N]H3", "H3[15N]"},
      {"O[2H]2DHC[13C][12C]T", "C[12C][13C]HDT[2H]2O"},
      {"", ""},
      {"Aa", "Aa"},
      {"C2147483647", "C2147483647"},
      // Anything else is no formula.
      {"C2147483648", std::nullopt},
      {"Xx", std::nullopt},
      {"[13X]", std::nullopt},
      {"[99C]", std::nullopt},
      {"[013C]", std::nullopt},
      {"[13C", std::nullopt},
      {"H-2", std::nullopt},
      {"h2o", std::nullopt},
      {"Gly", std::nullopt},
      {"2H2O", std::nullopt},
      {"C(H)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(HillFormula(c.formula), c.hill);
  }
}

}  // namespace
}  // namespace combicalc
