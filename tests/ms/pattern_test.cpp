#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "chem/isotopes.h"
#include "libraryfixture.h"
#include "ms/isotopepattern.h"
#include "ms/matchtable.h"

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

CIon Named(std::string_view name) {
  CIon ion;
  ion.name = name;
  return ion;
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
      // Every abbreviation the ion notation takes.
      {"[M+FA-H]-", 1, "CH2O2 -H", true},
      {"[M+TFA-H]-", 1, "C2HF3O2 -H", true},
      {"[M+DMSO+H]+", 1, "C2H6OS H", true},
      {"[M+MeOH+H]+", 1, "CH4O H", true},
      {"[M+2Na-H]+", 1, "Na2 -H", true},
      {"[M-H2O+H]+", 1, "-HO", true},
      {"[M+Xx]+", 1, "", false},
      {"[X+H]+", 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CIonComposition> composition = IonComposition(Named(c.name));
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

// Benzoyl and nicotinoyl amino acids lie 0.995 u apart: at 0.01 u the M+1 of
// each benzoyl product is a candidate [M+H]+ of a nicotinoyl one. A spectrum
// of the benzoyl products and 4-chlorobenzoylglycine with their isotope peaks
// must take every isotope peak for what it is.
TEST(IsotopeAwareMatching, IsotopePeaksAreNotOtherProducts) {
  const auto result = test::RunLibrary({{"C7H6O2", "C6H5NO2", "ClC6H4COOH"}, {"Gly", "Ala", "Val"}, {}});
  ASSERT_TRUE(result.has_value());
  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  const CIon& ion = Ion("[M+H]+");
  const CTolerance tolerance{0.01, false};
  struct Parent {
    int32_t row;
    double intensity;
  };
  // Rows: T1 (benzoic) 1-3, T2 (nicotinic) 4-6, T3 (chlorobenzoic) 7-9.
  const std::vector<Parent> parents = {{1, 9000}, {2, 6000}, {3, 3000}, {7, 5000}};
  std::vector<CPeak> peaks;
  struct Expected {
    uint32_t peak;
    int32_t row;
    int shift;
  };
  std::vector<Expected> expected;
  CIsotopeCalculator calculator;
  for (const Parent& parent : parents) {
    const uint32_t monoPeak = static_cast<uint32_t>(peaks.size());
    for (const CIsotopePeak& isotope : calculator.Pattern(library.Counts(parent.row), ion)) {
      if (isotope.shift > 2 || isotope.relative < 0.005) continue;
      peaks.push_back(CPeak{isotope.mz, parent.intensity * isotope.relative, true, peaks.size() + 1});
      expected.push_back({monoPeak, parent.row, isotope.shift});
    }
  }
  // The scenario bites: the first isotope peak is a candidate of another product.
  ASSERT_EQ(expected[1].shift, 1);
  const std::vector<const CIon*> ions = {&ion};
  const std::vector<CMatch> naive = FindCandidates(index, peaks[1].mz, ions, tolerance);
  ASSERT_EQ(naive.size(), 1u);
  EXPECT_EQ(naive[0].row, 4);

  const CMatchReport report = MatchPeakList(index, peaks, ions, tolerance, false);
  ASSERT_EQ(report.isotopes.size(), peaks.size());
  std::vector<uint32_t> matchedPeaks;
  for (const CMatch& m : report.matches) matchedPeaks.push_back(m.peak);
  bool chlorineM2 = false;
  for (size_t i = 0; i < peaks.size(); ++i) {
    const Expected& want = expected[i];
    SCOPED_TRACE(i);
    const CIsotopeLabel& label = report.isotopes[i];
    EXPECT_EQ(label.shift, want.shift);
    EXPECT_EQ(std::count(matchedPeaks.begin(), matchedPeaks.end(), i), want.shift == 0 ? 1 : 0);
    if (want.shift == 0) continue;
    EXPECT_EQ(label.row, want.row);
    EXPECT_EQ(label.parent, want.peak);
    EXPECT_EQ(label.ion, 0u);
    EXPECT_FALSE(label.matchedToo);
    chlorineM2 = chlorineM2 || (want.row == 7 && want.shift == 2);
    EXPECT_EQ(report.charges[want.peak], 1);
  }
  EXPECT_TRUE(chlorineM2);
  EXPECT_TRUE(report.unmatched.empty());
  for (const CMatch& m : report.matches) {
    EXPECT_EQ(m.row, expected[m.peak].row);
    EXPECT_EQ(m.candidates, 1u);
    EXPECT_EQ(m.rank, 1u);
    EXPECT_GT(m.isotopeScore, 0.99f);  // the peaks are the pattern
  }

  // Nicotinoylglycine present as well, five times as strong as benzoylglycine's
  // M+1: the peak is its isotope and its own match.
  std::vector<CPeak> both = peaks;
  both[1].intensity *= 5;
  const CMatchReport mixed = MatchPeakList(index, both, ions, tolerance, false);
  EXPECT_EQ(mixed.isotopes[1].shift, 1);
  EXPECT_TRUE(mixed.isotopes[1].matchedToo);
  const auto found =
      std::find_if(mixed.matches.begin(), mixed.matches.end(), [](const CMatch& m) { return m.peak == 1; });
  ASSERT_NE(found, mixed.matches.end());
  EXPECT_EQ(found->row, 4);
  // Its isotope score is poor: the peaks above it are benzoylglycine's M+2 alone.
  EXPECT_LT(found->isotopeScore, mixed.matches.front().isotopeScore);

  // The same peaks in another order give the same labels: the most intense are taken first.
  std::vector<CPeak> reversed(peaks.rbegin(), peaks.rend());
  const CMatchReport back = MatchPeakList(index, reversed, ions, tolerance, false);
  for (size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_EQ(back.isotopes[peaks.size() - 1 - i].shift, expected[i].shift) << i;
  }
}

TEST(IsotopeAwareMatching, IsotopeScore) {
  struct Case {
    double observed[2];
    double predicted[2];
    double score;
  } cases[] = {
      {{0.10, 0.01}, {0.10, 0.01}, 1.0},
      {{0, 0}, {0.10, 0.01}, 0.0},
      {{0.05, 0.01}, {0.10, 0.01}, 1 - 0.05 / 0.11},
      {{0.20, 0.00}, {0.10, 0.01}, 1 - 0.11 / 0.21},
      {{0, 0}, {0, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(IsotopeScore(c.observed, c.predicted), c.score, 1e-12);
}

}  // namespace
}  // namespace combicalc
