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

// The whole preparation of one entry, every outcome. Rows that were weighed
// before keep their numbers; the rows that were silently weighed as a part of
// the text are refused with the first text left out.
TEST(PrepareEntry, Outcomes) {
  const PrepareCase cases[] = {
      {"C6H12O6", EntryOutcome::Weighed, "", "C6H12O6", 180.15719604492188},
      {"CuSO4.5H2O", EntryOutcome::Weighed, "", "CuSO9H10", 249.68260192871094},
      {"GlyAla", EntryOutcome::Weighed, "", "C5H10O3N2", 146.14559936523438},
      {"C 6 H 12 O 6", EntryOutcome::Weighed, "", "C6H12O6", 180.15719604492188},
      {"Xx0C", EntryOutcome::Weighed, "", "C", 12.01099967956543},
      {"C0", EntryOutcome::Weighed, "", "", 0.0},
      {"C(H", EntryOutcome::Brackets},
      {"(CH2)999999999", EntryOutcome::TooLarge},
      {"C2147483648H", EntryOutcome::TooLarge},
      {"Xx3", EntryOutcome::BadSymbol, "Xx"},
      {"Boc", EntryOutcome::BadSymbol, "Boc"},
      {"H\xD6\xD0O2", EntryOutcome::BadSymbol, "H\xD6\xD0O"},
      // A wrong symbol before the text left out is named, as the lookup names it.
      {"h2o", EntryOutcome::BadSymbol, "h"},
      {"Xx2O-", EntryOutcome::BadSymbol, "Xx"},
      {"Xx0C2-", EntryOutcome::Unread, "-"},
      {"K4[Fe(CN)6]", EntryOutcome::Unread, "[Fe]C"},
      {"CH3-CH3", EntryOutcome::Unread, "-C"},
      {"C2h5", EntryOutcome::Unread, "h"},
      {"H2O\t", EntryOutcome::Unread, "O\t"},  // untrimmed: the trailing byte is not read
      {std::string("H2O\0", 4), EntryOutcome::Unread, std::string("O\0", 2)},
      {"H2O\xE9", EntryOutcome::Unread, "O\xE9"},
      {"2H2O", EntryOutcome::Unread, "H"},
      {"Gly2\xD6\xD0", EntryOutcome::Unread, "\xD6\xD0"},
      {"5", EntryOutcome::Unread, "5"},
      {".", EntryOutcome::Unread, "."},
      {"(5)", EntryOutcome::Unread, "(5)"},
      {"\xD6\xD0", EntryOutcome::Unread, "\xD6\xD0"},
      {"\xB8\xCA\xB0\xB1\xCB\xE1", EntryOutcome::Unread, "\xB8\xCA\xB0\xB1\xCB\xE1"},
      {"", EntryOutcome::Unread, ""},
  };
  for (const PrepareCase& c : cases) {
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
