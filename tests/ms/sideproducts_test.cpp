#include "ms/sideproducts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "libraryfixture.h"
#include "ms/isotopepattern.h"
#include "ms/matchtable.h"

namespace combicalc {
namespace {

using test::ReportFormulas;
using test::RunLibrary;

TEST(ReadShift, NamesFormulasAndSigns) {
  struct Case {
    std::string_view text;
    std::string_view name;
    int sign;
    std::string_view formula;  // Hill order
  } cases[] = {
      {"Boc", "Boc", 1, "C5H8O2"},
      {"Fmoc", "Fmoc", 1, "C15H10O2"},
      {"tBu", "tBu", 1, "C4H8"},
      {"Trt", "Trt", 1, "C19H14"},
      {"Ox", "Ox", 1, "O"},
      {"-H2O", "H2O", -1, "H2O"},
      {"Ac=C2H2O", "Ac", 1, "C2H2O"},
      {"Ac=+C2H2O", "Ac", 1, "C2H2O"},
      {"Dec=-CO2", "Dec", -1, "CO2"},
      {"-CO2", "CO2", -1, "CO2"},
      {"+CH2", "CH2", 1, "CH2"},
      {"Boc=C5H9O2", "Boc", 1, "C5H9O2"},
      {"Me_2=(CH2)2", "Me_2", 1, "C2H4"},
      {"Pbf=C13H16O3S", "Pbf", 1, "C13H16O3S"},
      {"Ac=CH3CO", "Ac", 1, "C2H3O"},  // a symbol written twice adds up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CShiftError error;
    const std::optional<CShift> shift = ReadShift(c.text, &error);
    ASSERT_TRUE(shift.has_value()) << error.part;
    EXPECT_EQ(shift->name, c.name);
    EXPECT_EQ(shift->sign, c.sign);
    EXPECT_EQ(HillFormula(shift->counts), c.formula);
    EXPECT_NEAR(shift->mass, c.sign * *WeighFormulaExact(c.formula, ResultQuantity::Mass), 1e-9);
  }
}

TEST(ReadShift, RefusesWhatIsNoShiftNamingThePart) {
  struct Case {
    std::string_view text;
    ShiftProblem problem;
    std::string_view part;
  } cases[] = {
      {"", ShiftProblem::Empty, ""},
      {"Xyz", ShiftProblem::UnknownName, "Xyz"},
      {"boc", ShiftProblem::UnknownName, "boc"},
      {"H2O", ShiftProblem::UnknownName, "H2O"},  // a formula needs its sign or a name
      {"1a=C2", ShiftProblem::BadName, "1a"},
      {"=C2", ShiftProblem::BadName, ""},
      {"a b=C", ShiftProblem::BadName, "a b"},
      {"Ab-c=C", ShiftProblem::BadName, "Ab-c"},
      {"A234567890123456789012345678901234=C", ShiftProblem::BadName, "A234567890123456789012345678901234"},
      {"Ac=C2Q", ShiftProblem::BadFormula, "C2Q"},
      {"Ac=", ShiftProblem::BadFormula, ""},
      {"Ac=--C2", ShiftProblem::BadFormula, "-C2"},
      {"-", ShiftProblem::BadFormula, ""},
      {"-Boc", ShiftProblem::BadFormula, "Boc"},
      {"Ac=C2H(", ShiftProblem::BadFormula, "C2H("},
      {"Zero=C0", ShiftProblem::NoFormula, "C0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CShiftError error;
    EXPECT_FALSE(ReadShift(c.text, &error).has_value());
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.part, c.part);
  }
}

// A partial combination is what a run of the other lists makes of the same
// entries, also for entries the run reads from their joined text (Pr is
// propyl there) and for those it cannot weigh; one part alone is its entry.
TEST(Deletions, AgreeWithRunsOfTheOtherLists) {
  test::CRandomLists random(18);
  const auto pick = [&](size_t n) { return random.Pick(n); };
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    const std::vector<std::string_view> lists[3] = {pick(4), pick(3),
                                                    trial % 3 == 0 ? std::vector<std::string_view>{} : pick(3)};
    const auto result = RunLibrary({lists[0], lists[1], lists[2]});
    ASSERT_TRUE(result.has_value());
    const CLibraryMasses library(*result);
    const CMassIndex index(library);
    const CSideProducts sides(index, true, {});
    const int parts = result->Parts();
    for (int missing = 0; missing < parts; ++missing) {
      SCOPED_TRACE(missing);
      std::vector<std::string_view> kept[2];
      for (int p = 0, k = 0; p < parts; ++p) {
        if (p != missing) kept[k++] = lists[p];
      }
      // The formulas and whether the run could weigh them, by the row of the other lists.
      std::vector<std::pair<std::string, bool>> made(1);
      if (parts == 3) {
        const auto other = RunLibrary({kept[0], kept[1], {}});
        ASSERT_TRUE(other.has_value());
        other->ForEachRow(
            [&](const CProductRow& row) { made.emplace_back(std::string(row.productFormula), row.weighed); });
      }
      for (int32_t row = 1; row <= library.RowCount(); ++row) {
        const std::array<size_t, 3> at = library.EntriesOf(row);
        std::string formula;
        bool weighed = true;
        if (parts == 3) {
          const size_t a = at[missing == 0 ? 1 : 0], b = at[missing == 2 ? 1 : 2];
          std::tie(formula, weighed) = made[a * kept[1].size() + b + 1];
        } else {
          formula = library.Parts(row)[missing == 0 ? 1 : 0]->formula;
        }
        SCOPED_TRACE(formula);
        const uint32_t change = static_cast<uint32_t>(missing + 1);
        const std::optional<double> mass = sides.Mass(row, change);
        ASSERT_EQ(mass.has_value(), weighed);
        if (!weighed) continue;
        ElementCounts counts;
        ASSERT_TRUE(ReadElementFormula(formula, counts));
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(sides.HillFormula(row, change), HillFormula(counts));
        EXPECT_NEAR(*mass, WeighCountsExact(counts, ResultQuantity::Mass), 1e-9 * std::max(1.0, *mass));
        EXPECT_EQ(sides.CountsKey(row, change), CountsKeyOf(*sides.Counts(row, change)));
      }
    }
  }
}

// Three acids, five amino acids, three amines: 45 products. A spectrum of
// partial combinations (each part missing once) and of products with Boc,
// Fmoc, tBu and an oxygen more, with the M+1 of one, is matched to exactly the
// side products an independent reckoning puts within the tolerance, each with
// its parent. Ala with an oxygen more is Ser: that peak is a product of the
// run first.
class SideSpectrum : public ::testing::Test {
 protected:
  static constexpr size_t kT = 3, kB1 = 5, kB2 = 3;
  const std::vector<std::string_view> templates = {"C2H4O2", "C7H6O2", "C3H6O3"};
  const std::vector<std::string_view> block1 = {"Gly", "Ala", "Val", "Ser", "Phe"};
  const std::vector<std::string_view> block2 = {"NH3", "CH5N", "C2H7N"};
  // The shifts as a chemist writes them, by the names the change column gives.
  const std::vector<std::tuple<std::string_view, std::string_view, int>> shiftFormulas = {
      {"+Boc", "C5H8O2", 1}, {"+Fmoc", "C15H10O2", 1}, {"+tBu", "C4H8", 1}, {"+Trt", "C19H14", 1},
      {"+Ox", "O", 1},       {"-H2O", "H2O", -1},      {"-S", "S", -1}};

  void SetUp() override {
    result = RunLibrary({templates, block1, block2});
    ASSERT_TRUE(result.has_value());
    library.emplace(*result);
    index.emplace(*library);
    formulas = ReportFormulas(*result);
    // The partial combinations are the products of two-part runs of the other lists.
    without[0] = ReportFormulas(*RunLibrary({block1, block2, {}}));
    without[1] = ReportFormulas(*RunLibrary({templates, block2, {}}));
    without[2] = ReportFormulas(*RunLibrary({templates, block1, {}}));
    std::vector<CShift> shifts;
    for (const std::string_view spec : {"Boc", "Fmoc", "tBu", "Trt", "Ox", "-H2O", "-S"})
      shifts.push_back(*ReadShift(spec));
    sides = std::make_shared<CSideProducts>(*index, true, shifts);
  }

  static int32_t Row(size_t t, size_t b1, size_t b2) { return static_cast<int32_t>((t * kB1 + b1) * kB2 + b2 + 1); }

  // The reckoned mass of a side product named by its change, or nothing when
  // it cannot be made; the missing part's text is in texts.
  std::optional<double> Reckoned(int32_t row, int deletion, std::string_view shift) const {
    const size_t i = static_cast<size_t>(row - 1);
    const size_t t = i / (kB1 * kB2), b1 = i / kB2 % kB1, b2 = i % kB2;
    if (deletion >= 0) {
      const size_t sub = deletion == 0 ? b1 * kB2 + b2 + 1 : deletion == 1 ? t * kB2 + b2 + 1 : t * kB1 + b1 + 1;
      return WeighFormulaExact(without[static_cast<size_t>(deletion)][sub], ResultQuantity::Mass);
    }
    for (const auto& [name, formula, sign] : shiftFormulas) {
      if (name != shift) continue;
      ElementCounts parent, taken;
      EXPECT_TRUE(ReadElementFormula(formulas[static_cast<size_t>(row)], parent));
      EXPECT_TRUE(ReadElementFormula(formula, taken));
      if (sign < 0) {
        for (const auto& [element, n] : taken) {
          int64_t held = 0;
          for (const auto& [e, m] : parent) held += e == element ? m : 0;
          if (held < n) return std::nullopt;
        }
      }
      return *WeighFormulaExact(formulas[static_cast<size_t>(row)], ResultQuantity::Mass) +
             sign * *WeighFormulaExact(formula, ResultQuantity::Mass);
    }
    ADD_FAILURE() << shift;
    return std::nullopt;
  }

  std::optional<CCombinationResult> result;
  std::optional<CLibraryMasses> library;
  std::optional<CMassIndex> index;
  std::vector<std::string> formulas;
  std::vector<std::string> without[3];
  std::shared_ptr<const CSideProducts> sides;
};

TEST_F(SideSpectrum, MatchedToExactlyTheSideProductsWithTheirParents) {
  const CIon& ion = *DefaultIons()[0];
  const CTolerance tolerance{5, true};
  struct Made {
    int32_t parent;
    int deletion;  // the missing part, or -1 for a shift
    std::string_view shift;
    double ppm;
    size_t parents;  // made of its parts (a partial combination: one per entry of the missing part)
  };
  const std::vector<Made> made = {
      {Row(1, 2, 0), 1, "", 1.5, kB1},  // benzamide: Val missing
      {Row(0, 2, 2), 0, "", -2.0, kT},  // Val ethylamide: acetic acid missing
      {Row(2, 4, 1), 2, "", 0.5, kB2},  // lactoyl-Phe: the amine missing
      {Row(0, 0, 1), -1, "+Boc", 2.5, 1}, {Row(2, 2, 0), -1, "+Fmoc", -1.0, 1}, {Row(1, 3, 2), -1, "+tBu", 3.0, 1},
      {Row(0, 1, 0), -1, "+Ox", -0.5, 1},  // Ala + O: the formula of Ser, row (0, 3, 0)
      {Row(0, 0, 0), -1, "-S", 0.0, 0},    // no product holds sulfur: nothing
  };
  std::vector<CPeak> peaks;
  for (const Made& m : made) {
    // Sulfur taken off a product without it: where it would lie if it could.
    const double mass = m.shift == "-S" ? *library->Mass(m.parent) - *WeighFormulaExact("S", ResultQuantity::Mass)
                                        : *Reckoned(m.parent, m.deletion, m.shift);
    peaks.push_back(CPeak{ion.Mz(mass) * (1 + m.ppm * 1e-6), 1000.0 - 10 * static_cast<double>(peaks.size()), true,
                          peaks.size() + 1});
  }
  // The M+1 of the Boc product, as its pattern says.
  ElementCounts bocCounts;
  ASSERT_TRUE(ReadElementFormula(formulas[static_cast<size_t>(Row(0, 0, 1))] + "C5H8O2", bocCounts));
  std::sort(bocCounts.begin(), bocCounts.end());
  const std::vector<CIsotopePeak> pattern = CIsotopeCalculator().Pattern(bocCounts, ion);
  ASSERT_EQ(pattern[1].shift, 1);
  const uint32_t bocPeak = 3, bocIsotope = static_cast<uint32_t>(peaks.size());
  peaks.push_back(CPeak{pattern[1].mz, peaks[bocPeak].intensity * pattern[1].relative, true, peaks.size() + 1});

  const std::vector<const CIon*> ions = {&ion};
  const CMatchReport report = MatchPeakList(*index, peaks, ions, tolerance, true, sides);
  ASSERT_EQ(report.sides, sides);

  // Every side product the reckoning puts within the tolerance of a peak.
  using Found = std::tuple<uint32_t, int32_t, std::string>;  // peak, parent, change
  std::set<Found> expected;
  for (uint32_t p = 0; p < bocIsotope; ++p) {
    for (int32_t row = 1; row <= library->RowCount(); ++row) {
      for (int part = 0; part < 3; ++part) {
        const std::optional<double> m = Reckoned(row, part, "");
        if (m && tolerance.Accepts(peaks[p].mz, ion.Mz(*m)))
          expected.emplace(p, row, "-" + std::string(library->PartText(row, part)));
      }
      for (const auto& [name, formula, sign] : shiftFormulas) {
        const std::optional<double> m = Reckoned(row, -1, name);
        if (m && tolerance.Accepts(peaks[p].mz, ion.Mz(*m))) expected.emplace(p, row, std::string(name));
      }
    }
  }
  std::set<Found> found;
  std::vector<CMatch> own;
  for (const CMatch& m : report.matches) {
    if (m.side == 0) {
      own.push_back(m);
      continue;
    }
    SCOPED_TRACE(sides->ChangeText(m.row, m.side));
    found.emplace(m.peak, m.row, sides->ChangeText(m.row, m.side));
    const std::string change = sides->ChangeText(m.row, m.side);
    const CSideChange& c = sides->Change(m.side);
    EXPECT_NEAR(*sides->Mass(m.row, m.side), *Reckoned(m.row, c.deletion ? c.part : -1, change), 1e-6);
    EXPECT_NEAR(m.mz, ion.Mz(*sides->Mass(m.row, m.side)), 1e-9);
    EXPECT_EQ(sides->CountsKey(m.row, m.side), CountsKeyOf(*sides->Counts(m.row, m.side)));
    EXPECT_NEAR(*WeighFormulaExact(sides->HillFormula(m.row, m.side), ResultQuantity::Mass),
                *sides->Mass(m.row, m.side), 1e-9);
  }
  EXPECT_EQ(found, expected);
  // At a peak the products of the run come first, then the side products by
  // m/z to the microunit, then by parent row, then by change.
  for (size_t i = 1; i < report.matches.size(); ++i) {
    const CMatch& a = report.matches[i - 1];
    const CMatch& b = report.matches[i];
    if (a.peak != b.peak) continue;
    EXPECT_FALSE(a.side != 0 && b.side == 0) << i;
    if (a.side == 0 || b.side == 0) continue;
    const long long ka = std::llround(a.mz * 1e6), kb = std::llround(b.mz * 1e6);
    EXPECT_TRUE(ka < kb || (ka == kb && (a.row < b.row || (a.row == b.row && a.side < b.side)))) << i;
  }
  // Each made side product is there with its parent, and a partial
  // combination with every product that holds its parts. (Products of one
  // formula are parents of the same side product too.)
  for (size_t i = 0; i < made.size(); ++i) {
    const Made& m = made[i];
    SCOPED_TRACE(i);
    std::vector<int32_t> parents;
    if (m.deletion >= 0) {
      std::array<size_t, 3> entries = library->EntriesOf(m.parent);
      for (size_t e = 0; e < library->PartSize(m.deletion); ++e) {
        entries[static_cast<size_t>(m.deletion)] = e;
        parents.push_back(library->RowOf(entries));
      }
    } else if (m.shift != "-S") {
      parents.push_back(m.parent);
    }
    ASSERT_EQ(parents.size(), m.parents);
    for (const int32_t parent : parents) {
      const std::string change =
          m.deletion >= 0 ? "-" + std::string(library->PartText(parent, m.deletion)) : std::string(m.shift);
      EXPECT_EQ(found.count({static_cast<uint32_t>(i), parent, change}), 1u) << parent;
    }
    if (parents.empty()) {
      EXPECT_TRUE(std::none_of(found.begin(), found.end(), [&](const Found& f) { return std::get<0>(f) == i; }));
    }
  }
  // The products of the run among these peaks are those of Ser's formula
  // (lactic acid with Gly is one), at the Ala + O peak: they rank first, the
  // side products after them.
  ASSERT_EQ(own.size(), 2u);
  const size_t atSer = static_cast<size_t>(
      std::count_if(report.matches.begin(), report.matches.end(), [](const CMatch& m) { return m.peak == 6; }));
  for (const CMatch& m : own) {
    EXPECT_EQ(m.peak, 6u);
    EXPECT_EQ(m.rank, 1u);
    EXPECT_EQ(m.candidates, atSer);
    EXPECT_EQ(library->HillFormula(m.row), library->HillFormula(Row(0, 3, 0)));
  }
  EXPECT_GT(atSer, own.size());
  for (const CMatch& m : report.matches) {
    if (m.peak == 6 && m.side != 0) {
      EXPECT_EQ(m.rank, own.size() + 1);
    }
  }
  // The M+1 of the Boc product is labelled its isotope, with its parent.
  const CIsotopeLabel& label = report.isotopes[bocIsotope];
  EXPECT_EQ(label.shift, 1);
  EXPECT_EQ(label.row, Row(0, 0, 1));
  EXPECT_EQ(sides->ChangeText(label.row, label.side), "+Boc");
  EXPECT_EQ(label.parent, bocPeak);
  // Side products name no product as seen: every product but those of Ser's formula is missing.
  EXPECT_EQ(report.notSeen, static_cast<int64_t>(index->Size() - own.size()));
  EXPECT_EQ(std::count(report.missing.begin(), report.missing.end(), Row(0, 0, 1)), 1);
  EXPECT_EQ(report.unmatched, std::vector<uint32_t>{7});
}

// What a side product's row shows: its number from its parts, the missing
// part left out, and what was changed.
TEST_F(SideSpectrum, NumbersPartsAndChanges) {
  struct Case {
    int32_t row;
    uint32_t change;  // 1 to 3: a part missing; 4 on: the shifts in order
    std::string_view number, parts, text;
  } cases[] = {
      {Row(1, 2, 0), 1, "3a", "|C5H11O2N|NH3", "-C7H6O2"},
      {Row(1, 2, 0), 2, "T2a", "C7H6O2||NH3", "-C5H11O2N"},
      {Row(1, 2, 0), 3, "T23", "C7H6O2|C5H11O2N|", "-NH3"},
      {Row(1, 2, 0), 4, "T23a", "C7H6O2|C5H11O2N|NH3", "+Boc"},
      {Row(1, 2, 0), 9, "T23a", "C7H6O2|C5H11O2N|NH3", "-H2O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sides->ProductNumber(c.row, c.change), c.number);
    EXPECT_EQ(std::string(sides->PartText(c.row, c.change, 0)) + "|" +
                  std::string(sides->PartText(c.row, c.change, 1)) + "|" +
                  std::string(sides->PartText(c.row, c.change, 2)),
              c.parts);
    EXPECT_EQ(sides->ChangeText(c.row, c.change), c.text);
  }
  EXPECT_EQ(sides->ChangeText(Row(1, 2, 0), 0), "");
  EXPECT_EQ(sides->ChangeCount(), 3u + 7u);
}

// A side product of another formula at a product's peak leaves the product
// seen, but not unambiguously; one of the product's own formula changes
// nothing; the side product's parent is not seen by it.
TEST_F(SideSpectrum, SideProductsInTheCoverage) {
  const CIon& ion = *DefaultIons()[0];
  const CTolerance tolerance{5, true};
  const int32_t ser = Row(0, 3, 0), isomer = Row(2, 0, 0);  // lactic acid with Gly
  const uint32_t boc = 4, ox = 8;
  ASSERT_EQ(sides->ChangeText(Row(0, 0, 0), boc), "+Boc");
  ASSERT_EQ(sides->HillFormula(Row(0, 1, 0), ox), library->HillFormula(ser));  // Ala + O is Ser
  ASSERT_EQ(library->HillFormula(isomer), library->HillFormula(ser));
  struct Case {
    const char* what;
    int32_t parent;  // 0 for no side product at the peak
    uint32_t change;
    CoverageStatus status;
  } cases[] = {
      {"alone", 0, 0, CoverageStatus::SeenUnique},
      {"a Boc product beside it", Row(0, 0, 0), boc, CoverageStatus::SeenShared},
      {"Ala oxidised beside it", Row(0, 1, 0), ox, CoverageStatus::SeenUnique},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMatchReport report;
    report.peaks = {CPeak{ion.Mz(*library->Mass(ser)), 100, true, 1}};
    report.ions = {&ion};
    report.tolerance = tolerance;
    report.sides = sides;
    for (const int32_t row : {ser, isomer}) report.matches.push_back(CMatch{0, 0, row, report.peaks[0].mz, 0});
    if (c.parent != 0) {
      CMatch side{0, 0, c.parent, ion.Mz(*sides->Mass(c.parent, c.change)), 0};
      side.side = c.change;
      report.matches.push_back(side);
    }
    const CCoverage coverage = MakeCoverage(*index, report, FindIsobars(*index, ion, tolerance));
    EXPECT_EQ(coverage.rows[static_cast<size_t>(ser - 1)].status, c.status);
    EXPECT_EQ(coverage.seen, 2);
    EXPECT_EQ(coverage.rows[static_cast<size_t>(ser - 1)].intensity, 100);
    if (c.parent != 0) {
      EXPECT_EQ(coverage.rows[static_cast<size_t>(c.parent - 1)].status, CoverageStatus::NotSeen);
    }
  }
}

// A formula added that holds an element the product has not.
TEST_F(SideSpectrum, ShiftOfANewElement) {
  const CSideProducts pbf(*index, false, {*ReadShift("Pbf=C13H16O3S")});
  const int32_t row = Row(0, 0, 0);
  EXPECT_EQ(library->HillFormula(row), "C4H8N2O2");
  EXPECT_EQ(pbf.HillFormula(row, 1), "C17H24N2O5S");
  EXPECT_EQ(pbf.CountsKey(row, 1), CountsKeyOf(*pbf.Counts(row, 1)));
  EXPECT_NEAR(*pbf.Mass(row, 1), *WeighFormulaExact("C17H24N2O5S", ResultQuantity::Mass), 1e-9);
}

// A side product whose ion would have an m/z of 0 or below is never matched.
TEST_F(SideSpectrum, IonsOfMzZeroOrBelowAreNeverMatched) {
  // Row 1 (C4H8N2O2) less C4H7N2O2 leaves one hydrogen atom, 1.008 u.
  const CSideProducts tiny(*index, false, {*ReadShift("X=-C4H7N2O2")});
  const int32_t row = Row(0, 0, 0);
  ASSERT_EQ(tiny.HillFormula(row, 1), "H");
  for (const std::string_view name : {"[M+H]+", "[M-H2O+H]+"}) {
    SCOPED_TRACE(name);
    const CIon* ion = FindIon(name);
    std::vector<CMatch> found;
    tiny.AppendCandidates(0, 0.5, {&ion, 1}, CTolerance{20, false}, found);
    const bool positive = ion->Mz(*tiny.Mass(row, 1)) > 0;
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const CMatch& m) { return m.row == row; }),
              positive ? 1 : 0);
    for (const CMatch& m : found) EXPECT_GT(m.mz, 0);
  }
}

}  // namespace
}  // namespace combicalc
