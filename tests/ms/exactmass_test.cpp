#include "ms/exactmass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "chem/isotopes.h"

namespace combicalc {
namespace {

// Published values, to the digits given: monoisotopic masses of the most
// abundant isotopes and of two molecules.
TEST(CurrentTable, PublishedMonoisotopicMasses) {
  struct Case {
    std::string_view formula;
    double mass;
  } cases[] = {
      {"C", 12.0},       {"H", 1.007825},   {"N", 14.003074},          {"O", 15.994915},          {"S", 31.972071},
      {"Na", 22.989770}, {"Cl", 34.968853}, {"C8H10N4O2", 194.080376}, {"C5H10N2O3", 146.069142},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const std::optional<double> mass = WeighFormulaExact(c.formula, ResultQuantity::Mass);
    ASSERT_TRUE(mass.has_value());
    EXPECT_NEAR(*mass, c.mass, 1e-6);
  }
}

TEST(CurrentTable, StandardAtomicWeights) {
  struct Case {
    std::string_view formula;
    double weight;
  } cases[] = {{"H", 1.008}, {"C", 12.011}, {"O", 15.999}, {"Na", 22.98976928}, {"C6H12O6", 180.156}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_NEAR(WeighFormulaExact(c.formula, ResultQuantity::Weight).value_or(-1), c.weight, 1e-6);
  }
}

// The current table follows the program's positions: the same element at every
// position, whatever the program calls it.
TEST(CurrentTable, SamePositionsAsTheProgramsTable) {
  for (int i = 0; i < kElementCount; ++i) {
    const std::string_view own = ElementTable[static_cast<size_t>(i)].symbol;
    const std::string_view current = CurrentElementSymbol(i);
    if (own == "Aa") {
      EXPECT_EQ(current, "Ac");
    } else if (own == "Lw") {
      EXPECT_EQ(current, "Lr");
    } else {
      EXPECT_EQ(current, own) << "position " << i;
    }
  }
}

// The version is the installed package's (such as "bodr 10-2"), read by dpkg when
// the table is generated; "bodr unknown" means that reading failed.
TEST(CurrentTable, NamesItsSource) {
  const std::string_view version = CurrentTableVersion();
  ASSERT_TRUE(version.starts_with("bodr ")) << version;
  EXPECT_TRUE(version.size() > 5 && std::isdigit(static_cast<unsigned char>(version[5]))) << version;
  EXPECT_TRUE(CurrentTableSource().ends_with("elements.xml"));
}

// The classic table stays as it was: sulfur's value there is not the current one.
TEST(CurrentTable, LeavesTheClassicTableAsItIs) {
  EXPECT_EQ(ElementValue(FindElement("S"), ResultQuantity::Mass), 31.973764);
  EXPECT_NEAR(CurrentElementValue(FindElement("S"), ResultQuantity::Mass), 31.972071, 1e-9);
}

TEST(ReadElementFormula, ReadsCountsAndRefusesAnythingElse) {
  ElementCounts counts;
  ASSERT_TRUE(ReadElementFormula("C2H5OH", counts));
  EXPECT_EQ(counts, (ElementCounts{{5, 2}, {0, 6}, {7, 1}}));
  ASSERT_TRUE(ReadElementFormula("", counts));
  EXPECT_TRUE(counts.empty());
  // D, T and labels are atoms of their own, weighed at their exact mass in
  // both columns: D2O with the current oxygen.
  ASSERT_TRUE(ReadElementFormula("D2O[13C]", counts));
  EXPECT_EQ(counts, (ElementCounts{{kDeuteriumAtom, 2}, {7, 1}, {static_cast<uint16_t>(FindAtom("[13C]")), 1}}));
  for (const ResultQuantity q : {ResultQuantity::Mass, ResultQuantity::Weight}) {
    EXPECT_EQ(*WeighFormulaExact("D2O", q), 2 * 2.01410177812 + CurrentElementValue(7, q));
    EXPECT_EQ(*WeighFormulaExact("T[13C][15N]", q), 3.0160492779 + 13.00335484 + 15.0001089);
  }
  for (std::string_view bad : {"Xx", "c2", "C-2", "C2 H", "C99999999999", "Gly", "[13X]", "[99C]", "[13C"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadElementFormula(bad, counts));
    EXPECT_FALSE(WeighFormulaExact(bad, ResultQuantity::Mass).has_value());
  }
}

}  // namespace
}  // namespace combicalc
