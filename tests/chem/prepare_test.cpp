#include <gtest/gtest.h>

#include <string>

#include "chem/expression.h"
#include "chem/prepare.h"

namespace combicalc {
namespace {

TEST(TrimEntry, DropsControlBytesAndBlanksAtBothEnds) {
  struct Case {
    std::string entry;
    std::string trimmed;
  };
  const Case cases[] = {
      {"H2O", "H2O"},
      {"H2O\t", "H2O"},
      {std::string("H2O\0", 4), "H2O"},
      {"H2O\r\r", "H2O"},
      {" \x01\x1F H2O\x7F\x20", "H2O"},
      {"Ca (OH)2", "Ca (OH)2"},  // inside the entry nothing changes
      {"H2O\xC3", "H2O\xC3"},    // bytes above 0x7F stay
      {" \t\r\n", ""},
      {"", ""},
      {"\xD6\xD0 ", "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(TrimEntry(c.entry), c.trimmed);
  }
}

struct PrepareCase {
  std::string entry;
  EntryOutcome outcome;
  std::string symbol = {};   // BadSymbol or Unread
  std::string formula = {};  // Weighed
  double weight = 0;         // Weighed
};

void CheckPrepare(const PrepareCase& c) {
  SCOPED_TRACE(c.entry);
  const PreparedReading r = PrepareEntry(c.entry, ResultQuantity::Weight);
  EXPECT_EQ(r.outcome, c.outcome);
  EXPECT_EQ(r.Weighed(), c.outcome == EntryOutcome::Weighed);
  if (r.NamesASymbol()) {
    EXPECT_EQ(r.symbol, c.symbol);
  }
  if (c.outcome == EntryOutcome::Weighed) {
    EXPECT_EQ(r.formula, c.formula);
    EXPECT_EQ(r.value, c.weight);
  }
}

// The whole preparation of one entry, every outcome. Rows that were weighed
// before keep their numbers; the rows that were silently weighed as a part of
// the text are refused with the first text left out, as typed.
TEST(PrepareEntry, Outcomes) {
  const PrepareCase cases[] = {
      {"C6H12O6", EntryOutcome::Weighed, "", "C6H12O6", 180.15719604492188},
      {"CuSO4.5H2O", EntryOutcome::Weighed, "", "CuSO9H10", 249.68260192871094},
      {"GlyAla", EntryOutcome::Weighed, "", "C5H10O3N2", 146.14559936523438},
      {"C 6 H 12 O 6", EntryOutcome::Weighed, "", "C6H12O6", 180.15719604492188},
      {"C(H", EntryOutcome::Brackets},
      {"(CH2)999999999", EntryOutcome::TooLarge},
      {"C2147483648H", EntryOutcome::TooLarge},
      {"Xx3", EntryOutcome::BadSymbol, "Xx"},
      {"Boc", EntryOutcome::BadSymbol, "Boc"},
      {"H\xD6\xD0O2", EntryOutcome::BadSymbol, "H\xD6\xD0O"},
      // Of several, the first in the entry is named.
      {"h2o", EntryOutcome::BadSymbol, "h"},
      {"Xx2O-", EntryOutcome::BadSymbol, "Xx"},
      {"(Xx)Yy", EntryOutcome::BadSymbol, "Xx"},
      // A symbol that brackets glued together is named by all the text it came from.
      {"C(x)", EntryOutcome::BadSymbol, "C(x"},
      {"(x)C", EntryOutcome::BadSymbol, "x)C"},
      {"CH3-CH3", EntryOutcome::Unread, "-C"},
      {"C2h5", EntryOutcome::Unread, "h"},
      {"H2O\t", EntryOutcome::Unread, "O\t"},  // untrimmed: the trailing byte is not read
      {std::string("H2O\0", 4), EntryOutcome::Unread, std::string("O\0", 2)},
      {"H2O\xE9", EntryOutcome::Unread, "O\xE9"},
      {"Gly2\xD6\xD0", EntryOutcome::Unread, "\xD6\xD0"},
      {"(Gly2\xD6\xD0)3", EntryOutcome::Unread, "\xD6\xD0"},  // named where it stands
      {"5", EntryOutcome::Unread, "5"},
      {".", EntryOutcome::Unread, "."},
      {"(5)", EntryOutcome::Unread, "(5)"},
      {"\xD6\xD0", EntryOutcome::Unread, "\xD6\xD0"},
      {"\xB8\xCA\xB0\xB1\xCB\xE1", EntryOutcome::Unread, "\xB8\xCA\xB0\xB1\xCB\xE1"},
      {"", EntryOutcome::Unread, ""},
      // A count of 0 is a typo: named with what it counts.
      {"Xx0C", EntryOutcome::BadSymbol, "Xx0"},
      {"C0H2", EntryOutcome::BadSymbol, "C0"},
      {"Xx0C2-", EntryOutcome::BadSymbol, "Xx0"},
  };
  for (const PrepareCase& c : cases) CheckPrepare(c);
}

// What chemists write, from papers, catalogues and other calculators, with the
// near misses that must stay refused. The values were summed independently in
// single precision from the formulas (deuterium 2.01410177812 u, tritium
// 3.0160492779 u, 13C 13.00335484 u and 15N 15.0001089 u as the isotope table
// gives them).
TEST(PrepareEntry, WhatChemistsWrite) {
  struct Case {
    std::string entry;
    EntryOutcome outcome;
    std::string symbol = {};  // BadSymbol or Unread: the text named, as typed
    std::string symbolForm = {};
    std::string elementFormula = {};
    std::string formula = {};
    double weight = 0;
    double mass = 0;
  };
  const std::string hydrate[] = {"CuSO9H10", "Cu1S1O9H10", "CuSO9H10"};
  const Case cases[] = {
      // Brackets of every kind, nested.
      {"K4(Fe(CN)6)", EntryOutcome::Weighed, "", "K4FeC6N6", "K4Fe1C6N6", "K4FeC6N6", 368.3451843261719,
       367.72027587890625},
      {"K4[Fe(CN)6]", EntryOutcome::Weighed, "", "K4FeC6N6", "K4Fe1C6N6", "K4FeC6N6", 368.3451843261719,
       367.72027587890625},
      {"K3{Fe(CN)6}", EntryOutcome::Weighed, "", "K3FeC6N6", "K3Fe1C6N6", "K3FeC6N6", 329.2471923828125,
       328.7565612792969},
      {"[Cu(NH3)4]SO4", EntryOutcome::Weighed, "", "SO4CuN4H12", "S1O4Cu1N4H12", "SO4CuN4H12", 227.7281951904297,
       227.60861206054688},
      {"K4[Fe(CN)6", EntryOutcome::Brackets},
      {"[Fe(CN)6)", EntryOutcome::Brackets},
      {"{Cu(NH3)4]SO4", EntryOutcome::Brackets},
      // Hydrate dots: ".", "*", the middle dot (GBK A1A4), the full-width full stop (A3AE).
      {"CuSO4*5H2O", EntryOutcome::Weighed, "", hydrate[0], hydrate[1], hydrate[2], 249.68260192871094,
       249.55523681640625},
      {"CuSO4\xA1\xA4"
       "5H2O",
       EntryOutcome::Weighed, "", hydrate[0], hydrate[1], hydrate[2], 249.68260192871094, 249.55523681640625},
      {"CuSO4\xA3\xAE"
       "5H2O",
       EntryOutcome::Weighed, "", hydrate[0], hydrate[1], hydrate[2], 249.68260192871094, 249.55523681640625},
      // Two dots read as two "." do: an empty part, then the hydrate.
      {"CuSO4\xA1\xA4\xA1\xA4"
       "5H2O",
       EntryOutcome::Weighed, "", hydrate[0], hydrate[1], hydrate[2], 249.68260192871094, 249.55523681640625},
      // A leading count multiplies the entry up to the first dot.
      {"2H2O", EntryOutcome::Weighed, "", "H4O2", "H4O2", "H4O2", 36.030399322509766, 36.02112579345703},
      {"3(NH4)2SO4", EntryOutcome::Weighed, "", "S3O12N6H24", "S3O12N6H24", "S3O12N6H24", 396.402587890625,
       396.06646728515625},
      {"2", EntryOutcome::Unread, "2"},
      {"2.5H2O", EntryOutcome::BadSymbol, "2"},
      {"0H2O", EntryOutcome::BadSymbol, "0"},
      // Deuterium and tritium stay themselves.
      {"D2O", EntryOutcome::Weighed, "", "D2O", "D2O1", "D2O", 20.027603149414062, 20.023117065429688},
      {"CD3OD", EntryOutcome::Weighed, "", "CD4O", "C1D4O1", "CD4O", 36.06680679321289, 36.05132293701172},
      {"T2O", EntryOutcome::Weighed, "", "T2O", "T2O1", "T2O", 22.031497955322266, 22.02701187133789},
      // Isotope labels.
      {"[13C]6H12O6", EntryOutcome::Weighed, "", "[13C]6H12O6", "[13C]6H12O6", "[13C]6H12O6", 186.111328125,
       186.08349609375},
      {"C5[13C]H12O6", EntryOutcome::Weighed, "", "C5[13C]H12O6", "C5[13C]1H12O6", "C5[13C]H12O6", 181.14956665039062,
       181.06674194335938},
      {"[15N]H3", EntryOutcome::Weighed, "", "[15N]H3", "[15N]1H3", "[15N]H3", 18.0238094329834, 18.023582458496094},
      {"[13]C", EntryOutcome::Unread, "[13]"},
      {"[13X]", EntryOutcome::BadSymbol, "[13X]"},
      {"[99C]H4", EntryOutcome::BadSymbol, "[99C]"},
      // An explicit count of 0: after a symbol, a label, a bracket, a dot.
      {"C0", EntryOutcome::BadSymbol, "C0"},
      {"CH3C0OH", EntryOutcome::BadSymbol, "C0"},
      {"H2O0", EntryOutcome::BadSymbol, "O0"},
      {"CH3C00OH", EntryOutcome::BadSymbol, "C00"},
      {"[13C]0H4", EntryOutcome::BadSymbol, "[13C]0"},
      {"(CH3)0C", EntryOutcome::BadSymbol, ")0"},
      {"CuSO4.0H2O", EntryOutcome::BadSymbol, ".0"},
      {"CaSO4.0.5H2O", EntryOutcome::BadSymbol, ".0"},
      // The first text not read, as typed, not a fragment of the normalised text.
      {"K4(Fe(CN)6)-", EntryOutcome::Unread, "-"},
      {"K4[Fe(C-N)6]", EntryOutcome::BadSymbol, "C-N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    for (const ResultQuantity q : {ResultQuantity::Weight, ResultQuantity::Mass}) {
      const PreparedReading r = PrepareEntry(c.entry, q);
      EXPECT_EQ(r.outcome, c.outcome);
      if (c.outcome != EntryOutcome::Weighed) {
        EXPECT_EQ(r.symbol, c.symbol);
        continue;
      }
      EXPECT_EQ(r.symbolForm, c.symbolForm);
      EXPECT_EQ(r.elementFormula, c.elementFormula);
      EXPECT_EQ(r.formula, c.formula);
      EXPECT_EQ(r.value, q == ResultQuantity::Weight ? c.weight : c.mass);
    }
  }
}

// Where the reading of an entry that read before was plainly wrong: a multiplier
// after blanks joined the count before the bracket or dot. A hydrate part's
// multiplier still does not reach a bracket group in that part.
TEST(PrepareEntry, MultipliersThatWereLost) {
  const PrepareCase cases[] = {
      {"CuSO4. 5H2O", EntryOutcome::Weighed, "", "CuSO9H10", 249.68260192871094},  // was CuSO45H2O
      {"CuSO4.5(H2O)", EntryOutcome::Weighed, "", "CuSO5H2", 177.62179565429688},
      {"Ca(OH) 2", EntryOutcome::Weighed, "", "CaO2H2", 74.0946044921875},  // was Ca2OH
  };
  for (const PrepareCase& c : cases) CheckPrepare(c);
}

TEST(PrepareProduct, WaterMustComeOff) {
  struct Case {
    std::string joined;
    int32_t waters;
    EntryOutcome outcome;
    std::string formula;
  };
  const Case cases[] = {
      {"H2OH2O", 1, EntryOutcome::Weighed, "H2O"},
      {"CH4CH3OH", 1, EntryOutcome::Weighed, "C2H6"},
      {"CCC", 2, EntryOutcome::Impossible, "C3"},
      {"NaClNaCl", 1, EntryOutcome::Impossible, "Na2Cl2"},
      {"CH4NH3", 1, EntryOutcome::Impossible, "C1H5N1"},
      {"H2H2", 1, EntryOutcome::Impossible, "H2"},
      {"CHCC", 2, EntryOutcome::Impossible, "C3H-3"},
      {"C1500000000C1500000000H2", 1, EntryOutcome::TooLarge, "C1500000000C1500000000H2"},
      // Only H and O make the water that a bond takes off.
      {"D2OD2O", 1, EntryOutcome::Impossible, "D4O1"},
      {"CD3ODH2O", 1, EntryOutcome::Weighed, "CD4O"},
      {"[13C]6H12O6[15N]H3", 1, EntryOutcome::Weighed, "[13C]6H13O5[15N]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    const PreparedReading r = PrepareProduct(c.joined, ResultQuantity::Weight, c.waters);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.formula, c.formula);
  }
}

}  // namespace
}  // namespace combicalc
