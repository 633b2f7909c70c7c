#include <gtest/gtest.h>

#include <string>

#include "chem/expression.h"

namespace combicalc {
namespace {

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

struct NormalizeCase {
  std::string expression;
  std::string normalized;
  std::string_view status = kStatusAllRight;
};

void CheckNormalize(const NormalizeCase& c) {
  SCOPED_TRACE("expression: " + c.expression);
  std::string text = c.expression;
  EXPECT_EQ(NormalizeExpression(text), c.status);
  EXPECT_EQ(text, c.normalized);
}

TEST(NormalizeExpression, Examples) {
  const NormalizeCase cases[] = {
      {"C6H12O6", "C6H12O6"},
      {"H2O", "H2O1"},
      {"NaCl", "Na1Cl1"},
      {"CO", "C1O1"},
      {"Co", "Co1"},
      {"CCl4", "C1Cl4"},
      {"C 6 H 12 O 6", "C6H12O6"},
      {"Ca(OH)2", "Ca1O1H1O1H1"},
      {"Fe2(SO4)3", "Fe2S1O4S1O4S1O4"},
      {"(CH3)2CHOH", "C1H1O1H1C1H3C1H3"},
      {"(H2O)", "H2O1"},
      {"()", ""},
      {"(CH3)0C", "C1"},
      {"(CH2)12", Repeat("C1H2", 12)},
      {"CuSO4.5H2O", "Cu1S1O4" + Repeat("H2O1", 5)},
      {"CuSO4.5H2O.2NH3", "Cu1S1O4" + Repeat("H2O1", 5) + Repeat("N1H3", 2)},
      {".5H2O", Repeat("H2O1", 5)},
      {"(CuSO4.5H2O)2", "Cu1S1O4.5H2O1Cu1S1O4.5H2O1"},
      {"((CH3)2)3", Repeat("C1H3", 6)},
      {"GlyAla", "Gly1Ala1"},
      {"(Gly)3", "Gly1Gly1Gly1"},
      {"EtOAc", "Et1O1Ac1"},
      {"", ""},
      {"C(H", "C(H", kStatusBrackets},
      {"C)H", "C)H", kStatusBrackets},
  };
  for (const auto& c : cases) CheckNormalize(c);
}

// Brackets of three kinds nest, each closed by its own; an isotope label is a
// symbol; the hydrate dots all read as "."; a leading count multiplies the text
// up to the first dot. Each part keeps the place the rules give it: own text,
// then groups (inner ones after their group's own text), then hydrate parts.
TEST(NormalizeExpression, WhatChemistsWrite) {
  const NormalizeCase cases[] = {
      {"K4(Fe(CN)6)", "K4Fe1" + Repeat("C1N1", 6)},
      {"K4[Fe(CN)6]", "K4Fe1" + Repeat("C1N1", 6)},
      {"K3{Fe(CN)6}", "K3Fe1" + Repeat("C1N1", 6)},
      {"[Cu(NH3)4]SO4", "S1O4Cu1" + Repeat("N1H3", 4)},
      {"{[(H)2]3}2", Repeat("H1", 12)},
      {"A(B(C)2D)3", "A1B1D1C1C1B1D1C1C1B1D1C1C1"},
      {"(C)(H)", "C1H1"},
      {"CuSO4*5H2O", "Cu1S1O4" + Repeat("H2O1", 5)},
      {"CuSO4\xA1\xA4"
       "5H2O",
       "Cu1S1O4" + Repeat("H2O1", 5)},  // the middle dot, GBK A1A4
      {"CuSO4\xA3\xAE"
       "5H2O",
       "Cu1S1O4" + Repeat("H2O1", 5)},  // the full-width full stop, GBK A3AE
      {"CuSO4..5H2O", "Cu1S1O4" + Repeat("H2O1", 5)},
      {"2H2O", "H2O1H2O1"},
      {"2 H2O", "H2O1H2O1"},
      {"3(NH4)2SO4", Repeat("S1O4", 3) + Repeat("N1H4", 6)},
      {"2CuSO4.5H2O", "Cu1S1O4Cu1S1O4" + Repeat("H2O1", 5)},
      {"2[13C]O2", "[13C]1O2[13C]1O2"},
      {"2", "2"},  // nothing to multiply: the digits stay
      {"2.5H2O", "2" + Repeat("H2O1", 5)},
      {"[13C]6H12O6", "[13C]6H12O6"},
      {"C5[13C]H12O6", "C5[13C]1H12O6"},
      {"[13C][2H]", "[13C]1[2H]1"},
      {"[13C]", "[13C]1"},
      {"[13X]", "[13X]1"},  // a label's shape; the lookup refuses it later
      {"([13C]H3)2", "[13C]1H3[13C]1H3"},
      {"[13]C", "C13"},  // a bracket; the strict reading refuses it
      {"D2O", "D2O1"},
      // A multiplier may stand after blanks; a group in a hydrate part keeps
      // its own multiplier only, as it always has.
      {"Ca(OH) 2", "Ca1O1H1O1H1"},
      {"CuSO4. 5H2O", "Cu1S1O4" + Repeat("H2O1", 5)},
      {"CuSO4.5(H2O)", "Cu1S1O4H2O1"},
      {"X.2Ca(OH)2", "X1O1H1O1H1Ca1Ca1"},
      {"(CuSO4\xA1\xA4"
       "5H2O)2",
       "Cu1S1O4\xA1\xA4"
       "5H2O1Cu1S1O4\xA1\xA4"
       "5H2O1"},  // no hydrate dot inside brackets
      {"K4[Fe(CN)6", "K4[Fe(CN)6", kStatusBrackets},
      {"[Fe(CN)6)", "[Fe(CN)6)", kStatusBrackets},
      {"(H]", "(H]", kStatusBrackets},
      {"{H", "{H", kStatusBrackets},
      {"H}", "H}", kStatusBrackets},
      {"[13C", "[13C", kStatusBrackets},
  };
  for (const auto& c : cases) CheckNormalize(c);
}

// Decisions about input that the bracket and dot rules leave open.
TEST(NormalizeExpression, OpenBracketWithoutCloseAfterIt) {
  for (const char* e : {")(", "A)B(C", "(C))H(", "Cu)SO4(.5H2O"}) CheckNormalize({e, e, kStatusBrackets});
}

TEST(NormalizeExpression, GroupOrDotWithoutDigitsCountsOnce) {
  const NormalizeCase cases[] = {
      // The group before a dot keeps its content; nothing is carried over.
      {"Cu(NO3).3H2O", "Cu1N1O3" + Repeat("H2O1", 3)},
      {"(CH3)2(OH)-", "-C1H3C1H3O1H1"},
      {"(CH3)3(OH))(", "(CH3)3(OH))(", kStatusBrackets},
      {"NaCl. H2O", "Na1Cl1H2O1"},
      {"(OH)2.-H", "O1H1O1H-H1"},
      {"Mg(OH)", "Mg1O1H1"},
  };
  for (const auto& c : cases) CheckNormalize(c);
}

TEST(NormalizeExpression, SizesBeyondTheLimitsAreRefused) {
  const NormalizeCase cases[] = {
      {"(CH2)999999999", "(CH2)999999999", kStatusTooLarge},
      {"(CH2)99999999999", "(CH2)99999999999", kStatusTooLarge},
      {"()99999999999", "()99999999999", kStatusTooLarge},
      {"H2O.3000000000He", "H2O.3000000000He", kStatusTooLarge},
      {"(CH2)2147483647", "(CH2)2147483647", kStatusTooLarge},
      // Leading zeros do not make a number large.
      {"(H)0000000000002", "H1H1"},
      {"(He)0", ""},
  };
  for (const auto& c : cases) CheckNormalize(c);

  // The limit is on the normalised text: exactly at it passes, one more byte fails.
  std::string atLimit = "(H2)" + std::to_string(kMaxNormalizedBytes / 2);
  ASSERT_EQ(NormalizeExpression(atLimit), kStatusAllRight);
  EXPECT_EQ(atLimit.size(), kMaxNormalizedBytes);
  std::string overLimit(kMaxNormalizedBytes + 1, '7');
  const std::string original = overLimit;
  EXPECT_EQ(NormalizeExpression(overLimit), kStatusTooLarge);
  EXPECT_EQ(overLimit, original);
  // Inserting the counts can take a text over the limit too.
  std::string letters = Repeat("HO", static_cast<int>(kMaxNormalizedBytes / 2 - 10));
  EXPECT_EQ(NormalizeExpression(letters), kStatusTooLarge);
  // The counts written in count to the limit, the last "1" on its last byte
  // or one past it: (H)n is "H1" n times, He(H)n is "He1" then "H1" n times.
  const std::string half = std::to_string(kMaxNormalizedBytes / 2);
  std::string countsAtLimit = "(H)" + half;
  ASSERT_EQ(NormalizeExpression(countsAtLimit), kStatusAllRight);
  EXPECT_EQ(countsAtLimit.size(), kMaxNormalizedBytes);
  EXPECT_EQ(countsAtLimit.substr(countsAtLimit.size() - 4), "H1H1");
  const std::string oneOver = "He(H)" + std::to_string(kMaxNormalizedBytes / 2 - 1);
  std::string countsOverLimit = oneOver;
  EXPECT_EQ(NormalizeExpression(countsOverLimit), kStatusTooLarge);
  EXPECT_EQ(countsOverLimit, oneOver);
}

TEST(NormalizeExpression, SecondByteOfADoubleByteCharacterIsNoLetter) {
  // 丄 is 81 41 in GBK: its second byte has the value of "A".
  const NormalizeCase cases[] = {
      {"C\x81\x41", "C\x81\x41"},
      {"\x81\x41H", "\x81\x41H1"},
      {"H\xD6\xD0O", "H\xD6\xD0O1"},
      {"(\xD6\xD0)2", "\xD6\xD0\xD6\xD0"},
  };
  for (const auto& c : cases) CheckNormalize(c);
}

struct PairsCase {
  std::string text;
  std::vector<std::string_view> pieces;
  std::vector<std::pair<std::string_view, int32_t>> pairs;
};

TEST(ReadPairs, Examples) {
  const PairsCase cases[] = {
      {"C6H12O6", {"C", "6", "H", "12", "O", "6"}, {{"C", 6}, {"H", 12}, {"O", 6}}},
      {"C2h5", {"C", "2h", "5"}, {{"C", 2}}},
      {"2H2O1", {"2", "H", "2", "O", "1"}, {{"2", 0}, {"2", 0}}},
      {"C6H5-C1H3", {"C", "6", "H", "5-C", "1", "H", "3"}, {{"C", 6}, {"H", 5}, {"1", 0}}},
      {"", {""}, {}},
      {"123", {"123"}, {}},
      {"-", {"-"}, {}},
      {"O4.5H2", {"O", "4.5", "H", "2"}, {{"O", 4}, {"H", 2}}},
      {"C012", {"C", "012"}, {{"C", 12}}},
      {"H-2O-1", {"H-2", "O-1"}, {{"H-2", 0}}},
      {"H\x81\x41"
       "2",
       {"H\x81\x41"
        "2"},
       {}},
      {"Gly1Ala1", {"Gly", "1", "Ala", "1"}, {{"Gly", 1}, {"Ala", 1}}},
      // An isotope label is a symbol: no cut inside it.
      {"[13C]6H12", {"[13C]", "6", "H", "12"}, {{"[13C]", 6}, {"H", 12}}},
      {"C5[13C]1", {"C", "5", "[13C]", "1"}, {{"C", 5}, {"[13C]", 1}}},
      {"[2H]2[15N]1", {"[2H]", "2", "[15N]", "1"}, {{"[2H]", 2}, {"[15N]", 1}}},
      {"[13C]a1", {"[13C]a", "1"}, {{"[13C]a", 1}}},
      {"[13]1", {"[13]1"}, {}},
      {"D2O1", {"D", "2", "O", "1"}, {{"D", 2}, {"O", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const PairReading r = ReadPairs(c.text);
    EXPECT_EQ(r.pieces, c.pieces);
    ASSERT_EQ(r.pairs.size(), c.pairs.size());
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      EXPECT_EQ(r.pairs[i].symbol, c.pairs[i].first);
      EXPECT_EQ(r.pairs[i].count, c.pairs[i].second);
    }
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.pieceCount, c.pieces.size());
    if (c.pieces.size() >= 2) {
      EXPECT_EQ(r.pieceBeforeLast, c.pieces[c.pieces.size() - 2]);
    }
  }
}

TEST(ReadPairs, CountBeyondInt32IsFlagged) {
  EXPECT_FALSE(ReadPairs("C2147483647").tooLarge);
  EXPECT_TRUE(ReadPairs("C2147483648").tooLarge);
  EXPECT_TRUE(ReadPairs("H1C99999999999999999999").tooLarge);
  // A last piece without a symbol after it is ignored, whatever its size.
  EXPECT_FALSE(ReadPairs("99999999999H").tooLarge);
}

}  // namespace
}  // namespace combicalc
