#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "chem/isotopes.h"
#include "ms/isotopepattern.h"

namespace combicalc {
namespace {

ElementCounts Read(std::string_view formula) {
  ElementCounts counts;
  EXPECT_TRUE(ReadElementFormula(formula, counts)) << formula;
  return counts;
}

const CIon& Ion(std::string_view name) {
  const CIon* ion = FindIon(name);
  EXPECT_NE(ion, nullptr) << name;
  return ion ? *ion : *DefaultIons()[0];
}

// Published values of common molecules, relative to the monoisotopic peak.
TEST(IsotopePattern, PinnedValues) {
  struct Case {
    std::string_view formula;
    std::string_view ion;
    double monoMz;  // to the decimals given
    double decimals;
    std::map<int, double> percent;  // shift: relative intensity in percent, to 2 decimals
  } cases[] = {
      {"C8H10N4O2", "[M+H]+", 195.087652, 6, {{1, 10.32}, {2, 0.89}}},  // caffeine
      {"C5H10N2O3", "[M+H]+", 147.076419, 6, {{1, 6.38}, {2, 0.79}}},   // GlyAla
      // 4-chlorobenzoylglycine: the isotope table's chlorine (75.78 % ³⁵Cl,
      // 24.22 % ³⁷Cl) gives 33.06 %; the later 75.76/24.24 would give 33.09 %.
      {"C9H8ClNO3", "[M+H]+", 214.02655, 5, {{2, 33.06}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const std::vector<CIsotopePeak> peaks = IsotopePattern(Read(c.formula), Ion(c.ion));
    ASSERT_GE(peaks.size(), 3u);
    ASSERT_EQ(peaks[0].shift, 0);
    EXPECT_EQ(peaks[0].relative, 1.0);
    const double scale = std::pow(10.0, c.decimals);
    EXPECT_EQ(std::round(peaks[0].mz * scale), std::round(c.monoMz * scale));
    for (const auto& [shift, percent] : c.percent) {
      ASSERT_EQ(peaks[static_cast<size_t>(shift)].shift, shift);
      EXPECT_EQ(std::round(peaks[static_cast<size_t>(shift)].relative * 1e4), std::round(percent * 100)) << shift;
    }
    // ¹³C and ³⁷Cl put M+1 near 1.00336 and M+2 of a chlorine compound near 1.99705 above M.
    EXPECT_NEAR(peaks[1].mz - peaks[0].mz, 1.0034, 0.002);
  }
}

// Every isotopologue of a small ion summed by its nominal shift, one atom at a
// time: the calculator's distributions and its cut must agree with it.
TEST(IsotopePattern, AgreesWithEveryIsotopologueCounted) {
  struct Case {
    std::string_view formula;
    std::string_view ion;
    std::string_view atoms;  // the atoms with isotopes: the molecule's and the adduct's but hydrogen
    int protons;             // hydrogen gained or lost, as ¹H
    int charge;
  } cases[] = {
      {"C2H5NO2", "[M+H]+", "C2H5NO2", 1, 1},
      {"C2H5NO2", "[M-H]-", "C2H5NO2", -1, -1},
      {"C3H7NO2S", "[M+2H]2+", "C3H7NO2S", 2, 2},
      {"CH2Cl2", "[M]+", "CH2Cl2", 0, 1},
      {"BF3", "[M+Na]+", "BF3Na", 0, 1},                   // ¹⁰B: a peak at M−1
      {"FeCl2", "[M+H]+", "FeCl2", 1, 1},                  // ⁵⁴Fe: M−2
      {"C2H4O2", "[M-H2O+H]+", "C2H4O", -1, 1},            // the water's oxygen goes
      {"C2[13C]H5O2", "[M+HCOO]-", "C3[13C]H5O4", 1, -1},  // a label is its one isotope
      {"CH5O3P", "[M+K]+", "CH5O3PK", 0, 1},               // phosphorus has one isotope; ⁴¹K
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + std::string(c.ion));
    const ElementCounts whole = Read(c.atoms);
    const double proton = IsotopesOf(0)[0].mass;
    std::vector<int> atoms;
    for (const auto& [atom, n] : whole) atoms.insert(atoms.end(), static_cast<size_t>(n), atom);
    // By shift: probability and probability × mass. The monoisotopic atom of
    // an element is its most abundant isotope.
    std::map<int, std::pair<double, double>> bins;
    double monoMass = 0;
    for (int atom : atoms) {
      if (atom >= kDeuteriumAtom) {
        monoMass += IsotopeAtomMass(atom);
        continue;
      }
      const Isotope* most = nullptr;
      for (const Isotope& i : IsotopesOf(atom)) {
        if (!most || i.abundance > most->abundance) most = &i;
      }
      monoMass += most->mass;
    }
    std::function<void(size_t, int, double, double)> walk = [&](size_t k, int shift, double p, double mass) {
      if (k == atoms.size()) {
        bins[shift].first += p;
        bins[shift].second += p * mass;
        return;
      }
      if (atoms[k] >= kDeuteriumAtom) return walk(k + 1, shift, p, mass + IsotopeAtomMass(atoms[k]));
      const Isotope* most = nullptr;
      for (const Isotope& i : IsotopesOf(atoms[k])) {
        if (!most || i.abundance > most->abundance) most = &i;
      }
      for (const Isotope& i : IsotopesOf(atoms[k])) {
        if (i.abundance > 0) walk(k + 1, shift + i.massNumber - most->massNumber, p * i.abundance, mass + i.mass);
      }
    };
    walk(0, 0, 1.0, 0.0);
    double largest = 0;
    for (const auto& [shift, bin] : bins) largest = std::max(largest, bin.first);
    const double mono = bins.at(0).first;
    const double z = std::abs(c.charge);

    const CIon& ion = Ion(c.ion);
    ASSERT_EQ(ion.charge, c.charge);
    CIsotopeCalculator calculator;
    const std::vector<CIsotopePeak> peaks = calculator.Pattern(Read(c.formula), ion, 1e-6);
    std::vector<CIsotopePeak> expected;
    for (const auto& [shift, bin] : bins) {
      if (shift != 0 && bin.first < 1e-6 * largest) continue;
      expected.push_back(
          {shift, (bin.second / bin.first + c.protons * proton - c.charge * kElectronMass) / z, bin.first / mono});
    }
    ASSERT_EQ(peaks.size(), expected.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      SCOPED_TRACE(expected[i].shift);
      EXPECT_EQ(peaks[i].shift, expected[i].shift);
      EXPECT_NEAR(peaks[i].mz, expected[i].mz, 1e-9 * expected[i].mz);
      EXPECT_NEAR(peaks[i].relative, expected[i].relative, 1e-9 * expected[i].relative);
    }
    const auto m = std::find_if(peaks.begin(), peaks.end(), [](const CIsotopePeak& x) { return x.shift == 0; });
    ASSERT_NE(m, peaks.end());
    EXPECT_EQ(m->relative, 1.0);
    // Without lighter isotopes M holds the monoisotopic ion alone (with them,
    // ⁵⁴Fe³⁷Cl weighs in at M too).
    if (peaks.front().shift == 0) {
      EXPECT_NEAR(m->mz, (monoMass + c.protons * proton - c.charge * kElectronMass) / z, 1e-9 * m->mz);
    }
    // Cut above M+1, the lower shifts stay as they are.
    const std::vector<CIsotopePeak> cut = calculator.Pattern(Read(c.formula), ion, 1e-6, 1);
    ASSERT_LE(cut.size(), peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      if (peaks[i].shift > 1) continue;
      ASSERT_LT(i, cut.size());
      EXPECT_EQ(cut[i].shift, peaks[i].shift);
      EXPECT_NEAR(cut[i].relative, peaks[i].relative, 1e-12 * peaks[i].relative);
      EXPECT_NEAR(cut[i].mz, peaks[i].mz, 1e-9);
    }
    for (const CIsotopePeak& peak : cut) EXPECT_LE(peak.shift, 1);
  }
}

TEST(IsotopePattern, SmallestPeakAndLargeMolecules) {
  // At 1 % caffeine keeps M+1 only; at 0 % every shift its atoms can reach.
  EXPECT_EQ(IsotopePattern(Read("C8H10N4O2"), Ion("[M+H]+"), 0.01).size(), 2u);
  EXPECT_EQ(IsotopePattern(Read("H2O"), Ion("[M]+"), 0).back().shift, 4);  // D₂¹⁸O
  // The largest peak of C200 is M+2; M stays first with 1.
  const std::vector<CIsotopePeak> big = IsotopePattern(Read("C200H402"), Ion("[M+H]+"));
  ASSERT_GT(big.size(), 5u);
  EXPECT_EQ(big[0].relative, 1.0);
  EXPECT_GT(big[2].relative, big[1].relative);
  EXPECT_GT(big[2].relative, big[3].relative);
  // A loss the molecule cannot give, and a count beyond the limit: the monoisotopic peak alone.
  EXPECT_EQ(IsotopePattern(Read("C6H6"), Ion("[M-H2O+H]+")).size(), 1u);
  EXPECT_EQ(IsotopePattern(Read("C2000000"), Ion("[M]+")).size(), 1u);
}

TEST(IonComposition, FromTheName) {
  struct Case {
    std::string_view name;
    int multiples;
    std::string_view added;  // formula of the added atoms, "-" prefix for a loss
    bool read;
  } cases[] = {
      {"[M+H]+", 1, "H", true},
      {"[M]+\xE2\x80\xA2", 1, "", true},
      {"[M\xE2\x88\x92H]\xE2\x88\x92", 1, "-H", true},
      {"[M+NH4]+", 1, "NH4", true},
      {"[M+3H]3+", 1, "H3", true},
      {"[M+HCOO]-", 1, "CHO2", true},
      {"[2M+Na]+", 2, "Na", true},
      {"[M+ACN+H]+", 1, "C2H4N", true},
      {"[M+2Na-H]+", 1, "Na2 -H", true},
      {"[M-H2O+H]+", 1, "-HO", true},
      {"[M+Xx]+", 1, "", false},
      {"[X+H]+", 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CIonComposition> composition = IonComposition(CIon{c.name, 0, 1});
    ASSERT_EQ(composition.has_value(), c.read);
    if (!c.read) continue;
    EXPECT_EQ(composition->multiples, c.multiples);
    std::map<int, int64_t> got, want;
    for (const auto& [atom, n] : composition->added) {
      if (n != 0) got[atom] += n;
    }
    std::string_view rest = c.added;
    while (!rest.empty()) {
      const size_t blank = rest.find(' ');
      std::string_view part = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      const int sign = part.starts_with('-') ? -1 : 1;
      if (sign < 0) part.remove_prefix(1);
      for (const auto& [atom, n] : Read(part)) want[atom] += sign * n;
    }
    std::erase_if(want, [](const auto& x) { return x.second == 0; });
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace combicalc
