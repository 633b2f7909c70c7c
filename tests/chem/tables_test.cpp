/*
 * Pins the symbol lookups and the rows behind them. A symbol goes through FindElement or
 * FindResidue to a position, which then indexes ElementTable or ResidueTable, or feeds
 * ElementValue and IsAminoAcid; -1 stands for a symbol that was not found. The positions are
 * written out, so moving a row in a table fails here. End groups are tested by symbol alone,
 * through IsEndGroup.
 */
#include <gtest/gtest.h>

#include "chem/tables.h"

namespace combicalc {
namespace {

TEST(ElementTable, LookupIsExactAndCaseSensitive) {
  struct Case {
    const char* symbol;
    int position;
  };
  // Positions count from 0, one less than the atomic number: C, element 6, is at 5.
  const Case cases[] = {
      {"H", 0},   {"He", 1},  {"C", 5}, {"Co", 26},  {"Aa", 88}, {"Lw", 102}, {"Pr", 58},  {"Ac", -1}, {"Lr", -1},
      {"CO", -1}, {"co", -1}, {"", -1}, {"Hee", -1}, {"h", -1},  {"Xx", -1},  {"H-2", -1}, {"1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(FindElement(c.symbol), c.position);
  }
}

TEST(ElementTable, EveryRowIsFoundAtItsOwnPosition) {
  for (int i = 0; i < kElementCount; ++i) {
    // A symbol entered twice fails too, since a lookup can return only one of its two positions.
    EXPECT_EQ(FindElement(ElementTable[static_cast<size_t>(i)].symbol), i) << i;
  }
}

TEST(ElementTable, ValueColumns) {
  EXPECT_EQ(ElementValue(FindElement("C"), ResultQuantity::Weight), 12.011);
  EXPECT_EQ(ElementValue(FindElement("C"), ResultQuantity::Mass), 12.0);
  EXPECT_EQ(ElementValue(FindElement("He"), ResultQuantity::Weight), 4.0026);
  EXPECT_EQ(ElementValue(FindElement("He"), ResultQuantity::Mass), 4.0026);
  EXPECT_EQ(ElementValue(FindElement("W"), ResultQuantity::Mass), 183.9489);
  // Only the 17 elements with a monoisotopic mass differ between the columns.
  int differing = 0;
  for (const ElementRow& row : ElementTable) differing += row.weight != row.mass ? 1 : 0;
  EXPECT_EQ(differing, 17);
}

TEST(ResidueTable, Compositions) {
  struct Case {
    const char* symbol;
    int row;
    const char* letters;
    std::array<int32_t, 5> counts;
  };
  // Counts stand in the order C, H, O, N, S, and letters names those that are not 0: Cys is
  // C3H7O2NS. Pr is a group here and also the element at 58.
  const Case cases[] = {
      {"Gly", 0, "CHON", {2, 5, 2, 1, 0}}, {"Cys", 7, "CHONS", {3, 7, 2, 1, 1}}, {"Trp", 19, "CHON", {11, 12, 2, 2, 0}},
      {"Ac", 22, "CHO", {2, 3, 1, 0, 0}},  {"Pr", 23, "CH", {3, 7, 0, 0, 0}},    {"Ph", 25, "CH", {6, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // An assertion, because -1 cast to size_t would index far outside the table.
    ASSERT_EQ(FindResidue(c.symbol), c.row);
    const ResidueRow& row = ResidueTable[static_cast<size_t>(c.row)];
    EXPECT_EQ(row.letters, c.letters);
    EXPECT_EQ(row.counts, c.counts);
  }
  EXPECT_EQ(FindResidue("gly"), -1);
  EXPECT_EQ(FindResidue("Glyx"), -1);
  EXPECT_EQ(FindResidue("C"), -1);
  EXPECT_TRUE(IsAminoAcid(FindResidue("Trp")));
  EXPECT_FALSE(IsAminoAcid(FindResidue("Me")));
}

// An isotope is an atom like its element: labelling the carbon of an end group
// must not change the water a peptide loses.
TEST(EndGroups, ElementsIsotopesAndGroupsButNotAminoAcids) {
  for (const char* s : {"Me", "Et", "Ac", "Pr", "Bu", "Ph", "H", "O", "Lw", "Aa", "D", "T", "[13C]", "[2H]"}) {
    EXPECT_TRUE(IsEndGroup(s)) << s;
  }
  for (const char* s : {"Gly", "Ala", "Lr", "", "CO", "Xx", "[13X]", "[99C]"}) EXPECT_FALSE(IsEndGroup(s)) << s;
}

}  // namespace
}  // namespace combicalc
