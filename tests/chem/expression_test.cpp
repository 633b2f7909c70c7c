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
      {"((CH3)2)3", ")3(C1H3(C1H3"},
      {"GlyAla", "Gly1Ala1"},
      {"(Gly)3", "Gly1Gly1Gly1"},
      {"EtOAc", "Et1O1Ac1"},
      {"", ""},
      {"C(H", "C(H", kStatusBrackets},
      {"C)H", "C)H", kStatusBrackets},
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
