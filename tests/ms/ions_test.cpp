/*
 * Checks the reading of ion notations and the conversion between a neutral mass and the m/z of its
 * ion. Expected values come from element formulas and the electron mass, worked out here apart
 * from the ion code. ReadIon parses a text and reports what is wrong with it, while FindIon gives
 * a lasting pointer, or null when there is no such ion. The tests compare those pointers directly,
 * so one ion must keep one address however it is spelled.
 */
#include "ms/ions.h"

#include <gtest/gtest.h>

#include <string>

#include "ms/exactmass.h"

namespace combicalc {
namespace {

// Monoisotopic mass of a formula. The result is dereferenced unchecked, so the formula must be one
// that can be read; an empty one has to weigh 0, as NotationByItsComposition passes it for ions
// that add or take nothing.
double Mono(std::string_view formula) { return *WeighFormulaExact(formula, ResultQuantity::Mass); }

// Published and hand-computed m/z, to the digits given.
TEST(Ions, PinnedMz) {
  // For caffeine the first row is 194.080376 + 1.007825 − 0.000549 = 195.087652: the molecule and
  // a hydrogen atom, less one electron. The field digits is the tolerance, not a count of
  // decimals.
  struct Case {
    std::string_view ion;
    std::string_view molecule;
    double mz;
    double digits;
  } cases[] = {
      {"[M+H]+", "C8H10N4O2", 195.087652, 1e-6},  {"[M+Na]+", "C6H12O6", 203.05261, 1e-5},
      {"[2M+H]+", "C8H10N4O2", 389.168028, 1e-6}, {"[M+ACN+H]+", "C8H10N4O2", 236.114201, 1e-6},
      {"[M-2H]2-", "C8H10N4O2", 96.032911, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ion);
    const CIon* ion = FindIon(c.ion);
    ASSERT_NE(ion, nullptr);
    EXPECT_NEAR(ion->Mz(Mono(c.molecule)), c.mz, c.digits);
  }
}

// Each named ion by its composition and charge, on caffeine; its ASCII name
// finds it again.
TEST(Ions, EveryNamedIonByItsFormula) {
  // Whole atoms are added or removed, so the electrons are settled separately: one is subtracted
  // for each positive charge and added for each negative one, and the sum is divided by the size
  // of the charge.
  const double m = Mono("C8H10N4O2");
  const double e = kElectronMass;
  struct Case {
    std::string_view name;
    std::string_view ascii;
    double mz;
  } cases[] = {
      {"[M]+•", "[M]+", m - e},
      {"[M+H]+", "[M+H]+", m + Mono("H") - e},
      {"[M+Na]+", "[M+Na]+", m + Mono("Na") - e},
      {"[M+K]+", "[M+K]+", m + Mono("K") - e},
      {"[M+NH4]+", "[M+NH4]+", m + Mono("NH4") - e},
      {"[M+2H]2+", "[M+2H]2+", (m + Mono("H2") - 2 * e) / 2},
      {"[M+3H]3+", "[M+3H]3+", (m + Mono("H3") - 3 * e) / 3},
      {"[M−H]−", "[M-H]-", m - Mono("H") + e},
      {"[M+Cl]−", "[M+Cl]-", m + Mono("Cl") + e},
      {"[M+HCOO]−", "[M+HCOO]-", m + Mono("HCO2") + e},
      {"[M−H2O+H]+", "[M-H2O+H]+", m - Mono("H2O") + Mono("H") - e},
  };
  // Rows stand in the order of AllIons() and are matched by index, so a new named ion needs its
  // row at the same place. The assertion stops the test before the loop can run past the shorter
  // of the two.
  ASSERT_EQ(AllIons().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllIons()[i].name, c.name);
    EXPECT_EQ(AllIons()[i].ascii, c.ascii);
    // Compares addresses: a named ion is found as the table's own element, not as a copy.
    EXPECT_EQ(FindIon(c.name), &AllIons()[i]);
    EXPECT_EQ(FindIon(c.ascii), &AllIons()[i]);
    const CIon* ion = FindIon(c.name);
    EXPECT_NEAR(ion->Mz(m), c.mz, 1e-9);
    EXPECT_NEAR(ion->NeutralMass(ion->Mz(m)), m, 1e-9);
  }
}

// Any notation, by what it adds and takes off: m/z = (k·M + added − taken − z·mₑ)/|z|
// with the parts written out as element formulas here.
TEST(Ions, NotationByItsComposition) {
  const double m = Mono("C8H10N4O2");
  // added and taken hold the sum of all parts with their counts, so 2Na-H gives Na2 and H. In
  // brackets the charge is taken as written; without them it is summed from the parts: M+2Na-H has
  // +2 − 1 = +1, and M+FA-H has 0 − 1 = −1. One literal is split after \x92 because the digit 2
  // would otherwise join the hex escape.
  struct Case {
    std::string_view typed;
    std::string_view ascii;
    int molecules;
    std::string_view added;
    std::string_view taken;
    int charge;
  } cases[] = {
      {"[2M+H]+", "[2M+H]+", 2, "H", "", 1},
      {"[3M+K]+", "[3M+K]+", 3, "K", "", 1},
      {"[M+H+Na]2+", "[M+H+Na]2+", 1, "HNa", "", 2},
      {"[M+2Na-H]+", "[M+2Na-H]+", 1, "Na2", "H", 1},
      {"[M+ACN+H]+", "[M+ACN+H]+", 1, "C2H4N", "", 1},
      {"[M-2H]2-", "[M-2H]2-", 1, "", "H2", -2},
      {"[M+CH3COO]-", "[M+CH3COO]-", 1, "C2H3O2", "", -1},
      {"[M+FA-H]-", "[M+FA-H]-", 1, "CH2O2", "H", -1},
      {"[M+TFA-H]-", "[M+TFA-H]-", 1, "C2HF3O2", "H", -1},
      {"[M+MeOH+H]+", "[M+MeOH+H]+", 1, "CH5O", "", 1},
      {"[M+DMSO+H]+", "[M+DMSO+H]+", 1, "C2H7OS", "", 1},
      {"[2M+HCOO]-", "[2M+HCOO]-", 2, "CHO2", "", -1},
      {"[M+(CH3)2CO+H]+", "[M+(CH3)2CO+H]+", 1, "C3H7O", "", 1},
      {"[M+[13C]H3]+", "[M+[13C]H3]+", 1, "[13C]H3", "", 1},
      {"[M+D]+", "[M+D]+", 1, "D", "", 1},
      {"[M+H]2+", "[M+H]2+", 1, "H", "", 2},  // as written, however unlikely
      {"[M]2+.", "[M]2+", 1, "", "", 2},
      {"[M + Na]+", "[M+Na]+", 1, "Na", "", 1},
      {"[M\xE2\x88\x92"
       "2H]2\xE2\x88\x92",
       "[M-2H]2-", 1, "", "H2", -2},
      // Without brackets the charged parts give the charge.
      {"2M+Na", "[2M+Na]+", 2, "Na", "", 1},
      {"M+FA-H", "[M+FA-H]-", 1, "CH2O2", "H", -1},
      {"M+2Na-H", "[M+2Na-H]+", 1, "Na2", "H", 1},
      {"M-2H", "[M-2H]2-", 1, "", "H2", -2},
      {"M+CH3COO", "[M+CH3COO]-", 1, "C2H3O2", "", -1},
      {"M+ACN+H", "[M+ACN+H]+", 1, "C2H4N", "", 1},
      {"M+Li", "[M+Li]+", 1, "Li", "", 1},
      {"M+Br", "[M+Br]-", 1, "Br", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CIonError error;
    const std::optional<CIon> ion = ReadIon(c.typed, &error);
    ASSERT_TRUE(ion.has_value()) << static_cast<int>(error.problem) << " " << error.part;
    EXPECT_EQ(ion->ascii, c.ascii);
    EXPECT_EQ(ion->charge, c.charge);
    EXPECT_EQ(ion->molecules, c.molecules);
    // For [M-2H]2- this is (m − H2 + 2 electrons) / 2: the negative charge turns the electron term
    // into an addition, and dividing by its absolute value keeps m/z positive.
    const double expected =
        (c.molecules * m + Mono(c.added) - Mono(c.taken) - c.charge * kElectronMass) / std::abs(c.charge);
    EXPECT_NEAR(ion->Mz(m), expected, 1e-9);
    // Starts from the value computed here, not from Mz's result, so an error shared by both
    // conversions can't cancel out.
    EXPECT_NEAR(ion->NeutralMass(expected), m, 1e-9);
    // The notation, and its ASCII name, find one ion for the life of the program.
    const CIon* found = FindIon(c.typed);
    ASSERT_NE(found, nullptr);
    // Spellings of one ion, such as "[M + Na]+" and "[M+Na]+", must lead to the same object, since
    // callers may compare pointers.
    EXPECT_EQ(found, FindIon(c.ascii));
    EXPECT_EQ(found->ascii, c.ascii);
  }
}

// Each row pins the one problem reported. Length comes before form: the overlong row would
// otherwise be a bad charge, like "[M+H]++". M must stand alone, so Me does not count as M.
// Without brackets a final + opens an empty part and is no charge sign, and parts whose charges
// sum to zero, such as Na and Cl, give no ion.
TEST(Ions, NotationsThatAreNoIon) {
  struct Case {
    // Owns its text, unlike the views in the other tables, because the overlong notation is put
    // together at run time and a view of it would dangle.
    std::string typed;
    IonProblem problem;
    std::string_view part;
  } cases[] = {
      {"", IonProblem::Empty, ""},
      {"  ", IonProblem::Empty, ""},
      {"[M+H]" + std::string(kMaxIonText, '+'), IonProblem::TooLong, ""},
      {"[M+H]", IonProblem::BadCharge, ""},
      {"[M+H", IonProblem::BadCharge, ""},
      {"[M+H]+x", IonProblem::BadCharge, ""},
      {"[M+H]++", IonProblem::BadCharge, ""},
      {"[M+H]0+", IonProblem::BadCount, ""},
      {"[M+H]100+", IonProblem::BadCount, ""},
      {"[0M+H]+", IonProblem::BadCount, ""},
      {"[100M+H]+", IonProblem::BadCount, ""},
      {"[M+1000H]+", IonProblem::BadCount, ""},
      {"[M+0H]+", IonProblem::BadCount, ""},
      {"[X+H]+", IonProblem::NoM, ""},
      {"[Me+H]+", IonProblem::NoM, ""},
      {"[+H]+", IonProblem::NoM, ""},
      {"[M+Xy]+", IonProblem::UnknownPart, "Xy"},
      {"[M+h]+", IonProblem::UnknownPart, "h"},
      {"[M+Gly]+", IonProblem::UnknownPart, "Gly"},
      {"[M+acn]+", IonProblem::UnknownPart, "acn"},
      {"[M+(H]+", IonProblem::UnknownPart, "(H"},
      {"[M+()]+", IonProblem::UnknownPart, "()"},
      {"[M++H]+", IonProblem::EmptyPart, "+"},
      {"M+H+", IonProblem::EmptyPart, "+"},
      {"M+ACN", IonProblem::NoCharge, ""},
      {"M+H-H", IonProblem::NoCharge, ""},
      {"M+Na+Cl", IonProblem::NoCharge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CIonError error;
    EXPECT_FALSE(ReadIon(c.typed, &error).has_value());
    EXPECT_EQ(error.problem, c.problem);
    // Only rows that name a part have it compared; for the others the content of error.part is
    // left open.
    if (!c.part.empty()) {
      EXPECT_EQ(error.part, c.part);
    }
    EXPECT_EQ(FindIon(c.typed), nullptr);
  }
}

TEST(Ions, FoundByTheNamesUsersType) {
  // The expected text is the display name, with the true minus sign and the radical dot, although
  // users type ASCII. A bare M means the radical cation, while a dot typed after [M+H]+ is
  // dropped. [M+Li]+ is not among the named ions and is found by reading its notation.
  struct Case {
    std::string_view typed;
    std::string_view ion;  // empty: none
  } cases[] = {
      {"[M+H]+", "[M+H]+"},
      {"M+H", "[M+H]+"},
      {"[M-H]-", "[M−H]−"},
      {"M-H", "[M−H]−"},
      {"[M]+", "[M]+•"},
      {"M", "[M]+•"},
      {"[M]+.", "[M]+•"},
      {"M-H2O+H", "[M−H2O+H]+"},
      {"M+2H", "[M+2H]2+"},
      {"M+HCOO", "[M+HCOO]−"},
      {"[M+H]+•", "[M+H]+"},
      {"[M+Li]+", "[M+Li]+"},
      {"[M+h]+", ""},
      {"M+H+", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const CIon* ion = FindIon(c.typed);
    if (c.ion.empty()) {
      EXPECT_EQ(ion, nullptr);
    } else {
      ASSERT_NE(ion, nullptr);
      EXPECT_EQ(ion->name, c.ion);
    }
  }
  // Must hold before the two elements below are accessed.
  ASSERT_EQ(DefaultIons().size(), 2u);
  EXPECT_EQ(DefaultIons()[0]->name, "[M+H]+");
  EXPECT_EQ(DefaultIons()[1]->name, "[M+Na]+");
}

TEST(Ions, OnePolarity) {
  const CIon* h = FindIon("[M+H]+");
  const CIon* na = FindIon("[M+Na]+");
  const CIon* acn = FindIon("[2M+ACN+H]+");
  const CIon* minusH = FindIon("[M-H]-");
  const CIon* fa = FindIon("[M+FA-H]-");
  // When signs are mixed, the pair is the list's first ion and the earliest one of opposite
  // charge: h, na, minusH, fa gives h and minusH. An empty list counts as one polarity.
  struct Case {
    std::vector<const CIon*> ions;
    const CIon* first;  // null: one polarity
    const CIon* other;
  } cases[] = {
      {{}, nullptr, nullptr},           {{h, na, acn}, nullptr, nullptr}, {{minusH, fa}, nullptr, nullptr},
      {{h, na, minusH, fa}, h, minusH}, {{fa, acn, h}, fa, acn},
  };
  for (const Case& c : cases) {
    const auto mixed = MixedPolarity(c.ions);
    if (!c.first) {
      EXPECT_FALSE(mixed.has_value());
      // There is no pair to look at here, and reading through an empty optional would be
      // undefined.
      continue;
    }
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->first, c.first);
    EXPECT_EQ(mixed->second, c.other);
  }
  const std::vector<const CIon*> positive = IonsOfPolarity(true), negative = IonsOfPolarity(false);
  // Together with the sign checks below, equal totals show that the two lists divide the named
  // ions, with none lost for lack of a charge.
  EXPECT_EQ(positive.size() + negative.size(), AllIons().size());
  for (const CIon* ion : positive) EXPECT_GT(ion->charge, 0) << ion->ascii;
  for (const CIon* ion : negative) EXPECT_LT(ion->charge, 0) << ion->ascii;
  // [M−H]− comes first among the negative ions, as it does in AllIons().
  EXPECT_EQ(negative.front(), minusH);
}

}  // namespace
}  // namespace combicalc
