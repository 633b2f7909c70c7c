#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "chem/expression.h"
#include "chem/isotopes.h"
#include "chem/tables.h"

namespace combicalc {
namespace {

// Values as the data file gives them (bo:exactMass; bo:relativeAbundance / 100).
TEST(IsotopeTable, PinnedIsotopes) {
  struct Case {
    const char* element;
    int32_t massNumber;
    double mass;
    double abundance;
  };
  const Case cases[] = {
      {"H", 1, 1.007825032, 0.999885}, {"H", 2, 2.014101778, 0.000115},   {"H", 3, 3.016049278, 0},
      {"C", 12, 12.0, 0.9893},         {"C", 13, 13.00335484, 0.0107},    {"C", 14, 14.00324199, 0},
      {"N", 15, 15.0001089, 0.00368},  {"O", 18, 17.999161, 0.00205},     {"Cl", 37, 36.96590259, 0.2422},
      {"Br", 81, 80.9162906, 0.4931},  {"Fe", 56, 55.9349375, 0.91754},   {"Sn", 120, 119.9021947, 0.3258},
      {"Aa", 227, 227.0277521, 0},     {"U", 238, 238.0507882, 0.992745}, {"Lw", 262, 262.10963, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + std::to_string(c.massNumber));
    const Isotope* isotope = FindIsotope(FindElement(c.element), c.massNumber);
    ASSERT_NE(isotope, nullptr);
    EXPECT_EQ(isotope->massNumber, c.massNumber);
    EXPECT_DOUBLE_EQ(isotope->mass, c.mass);
    EXPECT_DOUBLE_EQ(isotope->abundance, c.abundance);
  }
}

TEST(IsotopeTable, UnknownIsotopesAndPositions) {
  EXPECT_EQ(FindIsotope(FindElement("C"), 99), nullptr);
  EXPECT_EQ(FindIsotope(FindElement("C"), 0), nullptr);
  EXPECT_EQ(FindIsotope(FindElement("H"), -1), nullptr);
  for (const int position : {-1, kElementCount, 200}) {
    SCOPED_TRACE(position);
    EXPECT_TRUE(IsotopesOf(position).empty());
    EXPECT_EQ(FindIsotope(position, 12), nullptr);
  }
}

// Every element's rows are its own: mass numbers rising, each mass within half a
// unit of its mass number, and the abundances of the stable ones adding up to 1.
TEST(IsotopeTable, EveryElementHasItsOwnRows) {
  int withStableIsotopes = 0;
  for (int element = 0; element < kElementCount; ++element) {
    SCOPED_TRACE(ElementTable[static_cast<size_t>(element)].symbol);
    const auto isotopes = IsotopesOf(element);
    ASSERT_FALSE(isotopes.empty());
    double abundance = 0;
    int32_t previous = 0;
    for (const Isotope& i : isotopes) {
      EXPECT_GT(i.massNumber, previous);
      EXPECT_GT(i.massNumber, element);  // at least as many nucleons as protons
      EXPECT_LT(std::abs(i.mass - i.massNumber), 0.5) << i.massNumber;
      EXPECT_GE(i.abundance, 0);
      EXPECT_EQ(FindIsotope(element, i.massNumber), &i);
      abundance += i.abundance;
      previous = i.massNumber;
    }
    if (abundance > 0) {
      ++withStableIsotopes;
      EXPECT_NEAR(abundance, 1, 1e-4);
    }
  }
  // Natural abundances are given for 1-83 but Tc and Pm, and for Th, Pa and U.
  EXPECT_EQ(withStableIsotopes, 84);
}

// D, T and labels of isotopes that the data know; a label's shape alone says
// that a text means one (LabelLength), known or not.
TEST(Nuclides, SymbolsAndLabels) {
  struct Case {
    std::string symbol;
    size_t labelLength;
    int element;  // -1: no nuclide
    int32_t massNumber;
    double mass;
  };
  const Case cases[] = {
      {"D", 0, 0, 2, 2.01410177812},
      {"T", 0, 0, 3, 3.0160492779},
      {"[2H]", 4, 0, 2, 2.01410177812},  // as D, not the table's 2.014101778
      {"[3H]", 4, 0, 3, 3.0160492779},
      {"[1H]", 4, 0, 1, 1.007825032},
      {"[13C]", 5, 5, 13, 13.00335484},
      {"[12C]", 5, 5, 12, 12.0},
      {"[15N]", 5, 6, 15, 15.0001089},
      {"[37Cl]", 6, 16, 37, 36.96590259},
      {"[227Aa]", 7, 88, 227, 227.0277521},  // the table's symbol for actinium
      {"[227Ac]", 7, -1, 0, 0},              // Ac is the acetyl group
      {"[13X]", 5, -1, 0, 0},
      {"[99C]", 5, -1, 0, 0},
      {"[013C]", 6, -1, 0, 0},
      {"[0013C]", 7, -1, 0, 0},
      {"[2000C]", 7, -1, 0, 0},
      {"[13Cl]", 6, -1, 0, 0},
      {"[13C]2", 5, -1, 0, 0},  // a symbol, not the text after it
      {"[13]", 0, -1, 0, 0},
      {"[C]", 0, -1, 0, 0},
      {"[13c]", 0, -1, 0, 0},
      {"[13CO]", 0, -1, 0, 0},
      {"[ 13C]", 0, -1, 0, 0},
      {"[13C", 0, -1, 0, 0},
      {"13C]", 0, -1, 0, 0},
      {"H", 0, -1, 0, 0},
      {"d", 0, -1, 0, 0},
      {"Dy", 0, -1, 0, 0},
      {"", 0, -1, 0, 0},
  };
  std::set<int> atoms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(LabelLength(c.symbol), c.labelLength);
    const std::optional<Nuclide> nuclide = FindNuclide(c.symbol);
    ASSERT_EQ(nuclide.has_value(), c.element >= 0);
    if (!nuclide) {
      EXPECT_EQ(FindAtom(c.symbol), FindElement(c.symbol));
      continue;
    }
    EXPECT_EQ(nuclide->element, c.element);
    EXPECT_EQ(nuclide->massNumber, c.massNumber);
    EXPECT_EQ(nuclide->mass, c.mass);
    // As an atom of a table of counts: a number of its own, with the same mass.
    const int atom = FindAtom(c.symbol);
    EXPECT_GE(atom, kDeuteriumAtom);
    EXPECT_EQ(IsotopeAtomMass(atom), c.mass);
    atoms.insert(atom);
  }
  EXPECT_EQ(atoms.size(), 10u);  // every isotope above is an atom of its own
  EXPECT_EQ(FindAtom("C"), FindElement("C"));
}

TEST(IsotopeTable, NamesItsSource) {
  EXPECT_TRUE(IsotopeTableSource().ends_with("isotopes.xml"));
  const std::string_view version = IsotopeTableVersion();
  ASSERT_TRUE(version.starts_with("bodr ")) << version;
  EXPECT_NE(version, "bodr unknown");
}

}  // namespace
}  // namespace combicalc
