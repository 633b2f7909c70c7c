#include "ms/massindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "libraryfixture.h"
#include "ms/matchtable.h"

namespace combicalc {
namespace {

using test::LibraryLists;
using test::ReportFormulas;
using test::RunLibrary;

constexpr int kH = 0, kO = 7;

int64_t Count(const ElementCounts& counts, int element) {
  int64_t n = 0;
  for (const auto& [e, c] : counts) n += e == element ? c : 0;
  return n;
}

// The prepared-entry sums against the report: the formula is the report's, its
// value the report's formula weighed with the current table, and a product is
// made exactly when its parts hold the water the bonds take off.
TEST(LibraryMasses, AgreesWithTheReportsFormulas) {
  test::CRandomLists random(7);
  const auto pick = [&](size_t n) { return random.Pick(n); };
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    LibraryLists lists{pick(4), pick(5), trial % 3 == 0 ? std::vector<std::string_view>{} : pick(3), trial % 2 == 0,
                       false};
    const auto result = RunLibrary(lists);
    ASSERT_TRUE(result.has_value());
    const CLibraryMasses library(*result);
    const std::vector<std::string> formulas = ReportFormulas(*result);
    const int64_t waters = result->Parts() - 1;
    std::vector<bool> weighed(1);
    result->ForEachRow([&](const CProductRow& row) { weighed.push_back(row.weighed); });
    for (int32_t row = 1; row <= library.RowCount(); ++row) {
      SCOPED_TRACE(formulas[static_cast<size_t>(row)]);
      if (weighed[static_cast<size_t>(row)]) {
        // The report writes an impossible product as its water left it, counts
        // of 1 included; the library holds only products it can weigh.
        EXPECT_EQ(library.Formula(row), formulas[static_cast<size_t>(row)]);
        const std::optional<double> exact = WeighFormulaExact(formulas[static_cast<size_t>(row)], ResultQuantity::Mass);
        ASSERT_TRUE(exact.has_value());
        EXPECT_NEAR(library.ReportValue(row, ResultQuantity::Mass), *exact, 1e-9 * *exact);
      }
      bool holdsPraseodymium = false;
      ElementCounts total;
      for (int p = 0; p < result->Parts(); ++p) {
        ElementCounts part;
        ASSERT_TRUE(ReadElementFormula(library.Parts(row)[static_cast<size_t>(p)]->formula, part));
        holdsPraseodymium = holdsPraseodymium || Count(part, 58) > 0;
        total.insert(total.end(), part.begin(), part.end());
      }
      if (holdsPraseodymium) continue;  // the report reads the joined text's Pr as propyl
      const bool makeable = Count(total, kH) >= 2 * waters && Count(total, kO) >= waters;
      const std::optional<double> mass = library.Mass(row);
      EXPECT_EQ(mass.has_value(), makeable);
      if (mass) {
        const double exact = *WeighFormulaExact(formulas[static_cast<size_t>(row)], ResultQuantity::Mass);
        EXPECT_NEAR(*mass, exact, 1e-9 * exact);
      }
    }
  }
}

// The index holds a product exactly when its parts hold the water its bonds
// take off (an absent element counting none), each once, sorted by mass; an
// index with nothing in it, or one mass only, still answers every look-up.
TEST(MassIndex, HoldsEveryMakeableProductOnceSortedByMass) {
  struct Case {
    std::string_view name;
    LibraryLists lists;
    int32_t leftOut;
  } cases[] = {
      // C + NaCl + NH3 has no oxygen for the water, H2O + C + NaCl no hydrogen for the second.
      {"some left out", {{"C2H4O2", "C", "H2O"}, {"Gly", "Ala", "NaCl"}, {"NH3", "CH5N"}}, 4},
      {"all left out", {{"HCl"}, {"C", "NaCl"}, {}}, 2},
      {"one mass", {{"C2H4O2", "C2H4O2"}, {"Gly"}, {}}, 0},
      {"hydrogen and oxygen at the edge", {{"H2O"}, {"H2O", "HO"}, {"O", "H2"}}, 1},
      // H2 + O leaves nothing: no mass, no ion.
      {"an empty product", {{"H2", "H2O"}, {"O"}, {}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunLibrary(c.lists);
    ASSERT_TRUE(result.has_value());
    const CLibraryMasses library(*result);
    const CMassIndex index(library);
    std::set<int32_t> rows;
    for (size_t i = 0; i < index.Size(); ++i) {
      if (i > 0) {
        EXPECT_LE(index.MassAt(i - 1), index.MassAt(i));
      }
      EXPECT_TRUE(rows.insert(index.RowAt(i)).second);
      EXPECT_EQ(index.MassAt(i), library.Mass(index.RowAt(i)).value());
    }
    const int64_t waters = result->Parts() - 1;
    for (int32_t row = 1; row <= library.RowCount(); ++row) {
      ElementCounts total;
      for (int p = 0; p < result->Parts(); ++p) {
        ElementCounts part;
        ASSERT_TRUE(ReadElementFormula(library.Parts(row)[static_cast<size_t>(p)]->formula, part));
        total.insert(total.end(), part.begin(), part.end());
      }
      int64_t left = 0;
      for (const auto& [e, n] : total) left += n;
      left -= 3 * waters;
      const bool makeable = Count(total, kH) >= 2 * waters && Count(total, kO) >= waters && left > 0;
      EXPECT_EQ(rows.count(row), makeable ? 1u : 0u) << "row " << row;
    }
    EXPECT_EQ(index.LeftOut(), c.leftOut);
    EXPECT_EQ(static_cast<int32_t>(index.Size()) + index.LeftOut(), library.RowCount());
    EXPECT_LE(index.Bytes(), 16 * index.Size());
    // Look-ups on every index: below, at and above its masses.
    for (const double mass : {1.0, index.Size() ? index.MassAt(0) : 50.0, 5000.0}) {
      const size_t at = index.LowerBound(mass);
      EXPECT_LE(at, index.Size());
      if (at < index.Size()) {
        EXPECT_GE(index.MassAt(at), mass);
      }
      if (at > 0) {
        EXPECT_LT(index.MassAt(at - 1), mass);
      }
    }
    const CMatchReport report = MatchPeakList(index, {CPeak{190.5, 100, true, 1}}, DefaultIons(), CTolerance{}, true);
    EXPECT_EQ(report.unmatched.size() + (report.matches.empty() ? 0 : 1), 1u);
    const CIsobars isobars = FindIsobars(index, *DefaultIons()[0], CTolerance{});
    EXPECT_EQ(isobars.summary.products, static_cast<int64_t>(index.Size()));
  }
}

// Products of equal mass (the same parts in other places of the lists) stand
// by row, in a small index and in one of thousands of products, which are
// sorted in different ways.
TEST(MassIndex, EqualMassesStandByRowInSmallAndLargeIndexes) {
  const std::vector<std::string_view> templates = {"C2H4O2", "C3H6O2", "C2H4O2", "C7H6O2", "C3H6O2", "C2H4O2"};
  const std::vector<std::string_view> blocks = {"Gly", "Ala", "Gly", "Val", "Ser", "Ala"};
  const auto times = [](const std::vector<std::string_view>& list, int n) {
    std::vector<std::string_view> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), list.begin(), list.end());
    return out;
  };
  struct Case {
    std::string_view name;
    LibraryLists lists;
    int32_t rows;
  } cases[] = {
      {"36 products", {templates, blocks, {}}, 36},
      {"3,240 products",
       {times(templates, 3),
        times(blocks, 3),
        {"NH3", "CH5N", "NH3", "C2H7N", "CH5N", "NH3", "NH3", "CH5N", "NH3", "C2H7N"}},
       3240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunLibrary(c.lists);
    ASSERT_TRUE(result.has_value());
    const CLibraryMasses library(*result);
    ASSERT_EQ(library.RowCount(), c.rows);
    const CMassIndex index(library);
    ASSERT_EQ(index.Size(), static_cast<size_t>(c.rows));
    size_t ties = 0;
    std::set<int32_t> rows;
    for (size_t i = 0; i < index.Size(); ++i) {
      EXPECT_TRUE(rows.insert(index.RowAt(i)).second);
      EXPECT_EQ(index.MassAt(i), library.Mass(index.RowAt(i)).value());
      if (i == 0) continue;
      ties += index.MassAt(i - 1) == index.MassAt(i) ? 1 : 0;
      EXPECT_TRUE(index.MassAt(i - 1) < index.MassAt(i) ||
                  (index.MassAt(i - 1) == index.MassAt(i) && index.RowAt(i - 1) < index.RowAt(i)))
          << "position " << i;
    }
    EXPECT_GT(ties, index.Size() / 2);
  }
}

// A spectrum made from chosen products: their [M+H]+ and [M+Na]+ with a few ppm
// of error, and peaks that belong to nothing in the library.
class SynthesisedSpectrum : public ::testing::Test {
 protected:
  void SetUp() override {
    result = RunLibrary({{"C2H4O2", "C7H6O2", "C3H6O3", "C4H6O4"},
                         {"Gly", "Ala", "Val", "Phe", "Ser"},
                         {"NH3", "CH5N", "C2H7N", "C4H11N"}});
    ASSERT_TRUE(result.has_value());
    library.emplace(*result);
    index.emplace(*library);
    // The masses from the report's formulas: products whose ions lie more than
    // 50 ppm from every other product's can be told apart at 5 ppm.
    const std::vector<std::string> formulas = ReportFormulas(*result);
    for (int32_t row = 1; row <= library->RowCount(); ++row) {
      masses.push_back(*WeighFormulaExact(formulas[static_cast<size_t>(row)], ResultQuantity::Mass));
    }
    for (int32_t row = 1; row <= library->RowCount() && chosen.size() < 6; row += 7) {
      const double m = masses[static_cast<size_t>(row - 1)];
      const bool alone = std::none_of(masses.begin(), masses.end(),
                                      [&](double other) { return other != m && std::abs(other - m) < 50e-6 * m; }) &&
                         std::count(masses.begin(), masses.end(), m) == 1;
      if (alone) chosen.push_back(row);
    }
    ASSERT_GE(chosen.size(), 4u);
    const double noise[] = {3.1, -2.4, 1.2, -3.9, 0.4, 2.2};
    for (size_t i = 0; i < chosen.size(); ++i) {
      const double m = masses[static_cast<size_t>(chosen[i] - 1)];
      const CIon& ion = *DefaultIons()[i % 2];
      const double mz = ion.Mz(m) * (1 + noise[i] * 1e-6);
      peaks.push_back(CPeak{mz, 1000.0 + static_cast<double>(i), true, peaks.size() + 1});
      expected.emplace_back(peaks.size() - 1, chosen[i]);
    }
    // Unrelated peaks: far from every product's ions.
    for (double mz : {55.5, 402.777, 1234.5678}) {
      for (double m : masses) {
        for (const CIon* ion : DefaultIons()) ASSERT_GT(std::abs(ion->Mz(m) - mz), 100e-6 * mz);
      }
      unrelated.push_back(static_cast<uint32_t>(peaks.size()));
      peaks.push_back(CPeak{mz, 5, true, peaks.size() + 1});
    }
  }

  std::optional<CCombinationResult> result;
  std::optional<CLibraryMasses> library;
  std::optional<CMassIndex> index;
  std::vector<double> masses;
  std::vector<int32_t> chosen;
  std::vector<CPeak> peaks;
  std::vector<std::pair<uint32_t, int32_t>> expected;  // peak, row
  std::vector<uint32_t> unrelated;
};

// Whenever a peak is within the tolerance of a product's ion, the product's
// neutral mass is inside the window the index is searched in, also at the
// tolerance's very edge, where the neutral mass worked out from the peak is a
// rounded difference: for a light product under a heavy adduct the rounding
// comes from the adduct's size, not the product's.
TEST(NeutralWindow, HoldsEveryProductThePeakAccepts) {
  struct Case {
    const char* ion;
    double mass;
    CTolerance tolerance;
  };
  const Case cases[] = {
      {"[M+H]+", 180.0633881, {5, true}},    {"[M+H]+", 180.0633881, {0.01, false}}, {"[M+2H]2+", 1000.5, {20, true}},
      {"[M-H]-", 46.0054793, {1e-9, false}}, {"[M+Na]+", 7e-15, {1e-12, false}},     {"[M+K]+", 3e-13, {1e-12, false}},
      {"[M+Na]+", 7e-15, {1e-3, true}},      {"[M+3H]3+", 2500.25, {0, true}},       {"[M+Cl]-", 58.4, {2e6, true}},
      {"[M+2Na-H]+", 1e-9, {1e-11, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ion << " " << c.mass);
    const CIon* ion = FindIon(c.ion);
    ASSERT_NE(ion, nullptr);
    const double theoretical = ion->Mz(c.mass);
    const double allowed = c.tolerance.ppm ? c.tolerance.value * 1e-6 * theoretical : c.tolerance.value;
    int accepted = 0;
    // Peaks stepping in from either edge of the tolerance, and the ion's own m/z.
    for (const int side : {-1, 1}) {
      double mz = theoretical + side * allowed;
      for (int step = 0; step < 64; ++step, mz = std::nextafter(mz, theoretical)) {
        if (!c.tolerance.Accepts(mz, theoretical)) continue;
        ++accepted;
        const auto [low, high] = NeutralWindow(*ion, mz, c.tolerance);
        ASSERT_LE(low, c.mass) << mz;
        ASSERT_GE(high, c.mass) << mz;
      }
    }
    EXPECT_GT(accepted, 0) << "no peak of the case was within the tolerance";
  }
}

TEST_F(SynthesisedSpectrum, FindsExactlyTheChosenProducts) {
  const CMatchReport report = MatchPeakList(*index, peaks, DefaultIons(), CTolerance{5, true}, true);
  std::vector<std::pair<uint32_t, int32_t>> found;
  for (const CMatch& m : report.matches) {
    found.emplace_back(m.peak, m.row);
    EXPECT_LE(std::abs(m.errorPpm), 5);
    EXPECT_EQ(m.ion, m.peak % 2);  // [M+H]+ for even peaks, [M+Na]+ for odd ones
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(report.unmatched, unrelated);
  // Every product but the chosen ones is missing.
  EXPECT_EQ(report.missing.size() + chosen.size(), index->Size());
  for (int32_t row : chosen) EXPECT_EQ(std::count(report.missing.begin(), report.missing.end(), row), 0);

  // At 2 ppm the peaks with more noise lose their product.
  const CMatchReport strict = MatchPeakList(*index, peaks, DefaultIons(), CTolerance{2, true}, false);
  std::set<uint32_t> strictPeaks, quiet;
  for (const CMatch& m : strict.matches) strictPeaks.insert(m.peak);
  const double noise[] = {3.1, -2.4, 1.2, -3.9, 0.4, 2.2};
  for (uint32_t i = 0; i < chosen.size(); ++i) {
    if (std::abs(noise[i]) < 2) quiet.insert(i);
  }
  EXPECT_EQ(strictPeaks, quiet);
  EXPECT_FALSE(quiet.empty());
}

TEST_F(SynthesisedSpectrum, ToleranceInDaltons) {
  // Half a unit takes in neighbours that 5 ppm leaves out.
  const double mz = peaks[0].mz;
  const auto within = FindCandidates(*index, mz, DefaultIons(), CTolerance{0.5, false});
  for (const CMatch& m : within) EXPECT_LE(std::abs(m.mz - mz), 0.5);
  const auto wide = FindCandidates(*index, mz, DefaultIons(), CTolerance{5, true});
  EXPECT_GE(within.size(), wide.size());
  EXPECT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].row, chosen[0]);
  // Candidates come by ion, then by m/z to the microunit, then by row (the
  // products of one formula).
  for (size_t i = 1; i < within.size(); ++i) {
    const CMatch& a = within[i - 1];
    const CMatch& b = within[i];
    const long long ka = std::llround(a.mz * 1e6), kb = std::llround(b.mz * 1e6);
    EXPECT_TRUE(a.ion < b.ion || (a.ion == b.ion && (ka < kb || (ka == kb && a.row < b.row))));
  }
}

// Each formula's neighbours are the formulas within the tolerance of its own
// ion: a chain of formulas each near the next is never one group.
TEST(Isobars, IsomersAndNeighboursWithoutChaining) {
  // Leu and Ile make the same formula; the CO, N2 and C2H4 products lie about
  // 0.011 u (CO to N2) and 0.025 u (N2 to C2H4) apart: a chain at 0.03 u.
  const auto result = RunLibrary({{"C2H4O2"}, {"Leu", "Ile", "CO", "N2", "C2H4"}, {"NH3"}});
  ASSERT_TRUE(result.has_value());
  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  ASSERT_EQ(index.Size(), 5u);
  const CIon& ion = *DefaultIons()[0];
  // The products of one formula come as candidates by row.
  const std::vector<CMatch> same = FindCandidates(index, ion.Mz(*library.Mass(2)), DefaultIons(), CTolerance{});
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].row, 1);
  EXPECT_EQ(same[1].row, 2);
  struct Formula {
    std::string hill;
    std::vector<int32_t> rows;
    uint32_t neighbours;
    std::string nearest;  // empty without neighbours
  };
  struct Case {
    CTolerance tolerance;
    std::vector<Formula> formulas;  // by m/z
  } cases[] = {
      {{5, true},
       {{"C3H3NO", {3}, 0, ""}, {"C2H3N3", {4}, 0, ""}, {"C4H7N", {5}, 0, ""}, {"C8H16N2O2", {1, 2}, 0, ""}}},
      // CO–N2 within 0.02 u, N2–C2H4 not: no chain reaches C2H4.
      {{0.02, false},
       {{"C3H3NO", {3}, 1, "C2H3N3"},
        {"C2H3N3", {4}, 1, "C3H3NO"},
        {"C4H7N", {5}, 0, ""},
        {"C8H16N2O2", {1, 2}, 0, ""}}},
      // At 0.03 u N2 sees both; CO and C2H4 (0.036 u apart) see only N2.
      {{0.03, false},
       {{"C3H3NO", {3}, 1, "C2H3N3"},
        {"C2H3N3", {4}, 2, "C3H3NO"},
        {"C4H7N", {5}, 1, "C2H3N3"},
        {"C8H16N2O2", {1, 2}, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance.value);
    const CIsobars isobars = FindIsobars(index, ion, c.tolerance);
    EXPECT_EQ(isobars.summary.products, 5);
    EXPECT_EQ(isobars.summary.distinctFormulas, 4);
    EXPECT_EQ(isobars.summary.sharingFormula, 2);
    EXPECT_EQ(isobars.summary.isomerGroups, 1);
    ASSERT_EQ(isobars.formulas.size(), c.formulas.size());
    int64_t apart = 0;
    double widest = 0;  // in u
    for (size_t k = 0; k < c.formulas.size(); ++k) {
      const CIsobarFormula& f = isobars.formulas[k];
      const Formula& want = c.formulas[k];
      SCOPED_TRACE(want.hill);
      std::vector<int32_t> rows;
      for (uint32_t i = f.first; i < f.first + f.products; ++i) {
        rows.push_back(index.RowAt(isobars.positions[i]));
        EXPECT_EQ(isobars.formulaOf[isobars.positions[i]], k);
      }
      EXPECT_EQ(library.HillFormula(rows.front()), want.hill);
      EXPECT_EQ(rows, want.rows);
      EXPECT_DOUBLE_EQ(f.mz, ion.Mz(*library.Mass(rows.front())));
      EXPECT_EQ(f.neighbours, want.neighbours);
      apart += f.neighbours == 0 ? 1 : 0;
      if (want.neighbours == 0) continue;
      const CIsobarFormula& nearest = isobars.formulas[f.nearest];
      EXPECT_EQ(library.HillFormula(index.RowAt(isobars.positions[nearest.first])), want.nearest);
      EXPECT_NEAR(f.nearestPpm, (nearest.mz - f.mz) / f.mz * 1e6, 1e-9);
      // The span of a formula and its neighbours stays within twice the tolerance.
      EXPECT_GT(f.spanPpm, 0);
      EXPECT_LE(f.spanPpm * f.mz * 1e-6, 2 * c.tolerance.value + 1e-12);
      widest = std::max(widest, f.spanPpm * f.mz * 1e-6);
    }
    EXPECT_EQ(isobars.summary.apart, apart);
    EXPECT_NEAR(isobars.summary.largestSpan, widest, 1e-12);
  }
}

// An adduct taking off more than a small product weighs leaves an ion of m/z 0
// or below: no spectrum shows it, so no peak matches it however wide the
// tolerance, and it is no formula's neighbour.
TEST(Isobars, IonsAtOrBelowZeroAreNotSeen) {
  const auto result = RunLibrary({{"H2O"}, {"NH3", "C6H14"}, {}});
  ASSERT_TRUE(result.has_value());
  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  ASSERT_EQ(index.Size(), 2u);
  const std::optional<CIon> ion = ReadIon("[M-2H2O+H]+");
  ASSERT_TRUE(ion.has_value());
  const double below = ion->Mz(*library.Mass(1));  // NH3: about -18
  const double above = ion->Mz(*library.Mass(2));  // C6H14: about 51
  ASSERT_LT(below, 0);
  ASSERT_GT(above, 0);
  const CIon* ions[] = {&*ion};
  EXPECT_TRUE(FindCandidates(index, 1.0, ions, CTolerance{30, false}).empty());
  const std::vector<CMatch> seen = FindCandidates(index, above, ions, CTolerance{100, false});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].row, 2);
  for (const CTolerance& tolerance : {CTolerance{100, false}, CTolerance{1e7, true}}) {
    SCOPED_TRACE(tolerance.value);
    const CIsobars isobars = FindIsobars(index, *ion, tolerance);
    ASSERT_EQ(isobars.formulas.size(), 2u);
    EXPECT_EQ(isobars.formulas[0].neighbours, 0u);
    EXPECT_EQ(isobars.formulas[1].neighbours, 0u);
    EXPECT_EQ(isobars.summary.apart, 2);
  }
}

// Products of one formula reached by different sums compare by their counts,
// not by their rounded masses: the groups, their order (by m/z, then by first
// row) and each product's formula agree with a grouping by the counts the
// report's formulas read back to.
TEST(Isobars, GroupsAsTheirCountsDo) {
  const LibraryLists libraries[] = {
      {{"C2H4O2", "C3H6O2", "C4H8O2"}, {"Gly", "Ala", "Val"}, {"NH3", "CH5N", "C2H7N"}, true, false},
      // One formula written many ways, in lists of two parts and of three.
      {{"GlyAla", "AlaGly", "C5H10N2O3", "Gly"}, {"Ala", "C3H7NO2", "GlyGly", "H2O"}, {}, true, false},
      {{"CH3COOH", "C2H4O2", "HCOOCH3"}, {"Gly", "Gly", "Ala"}, {"Ala", "Gly", "C2H5NO2", "NH3"}, true, false},
  };
  for (const LibraryLists& lists : libraries) {
    SCOPED_TRACE(lists.templates.front());
    const auto result = RunLibrary(lists);
    ASSERT_TRUE(result.has_value());
    const CLibraryMasses library(*result);
    const CMassIndex index(library);
    const CIon& ion = *DefaultIons()[0];
    std::map<ElementCounts, std::vector<int32_t>> byCounts;  // rows ascending
    for (size_t i = 0; i < index.Size(); ++i) {
      ElementCounts counts;
      ASSERT_TRUE(ReadElementFormula(library.Formula(index.RowAt(i)), counts));
      std::sort(counts.begin(), counts.end());
      byCounts[counts].push_back(index.RowAt(i));
    }
    std::vector<std::pair<double, std::vector<int32_t>>> want;
    int64_t sharing = 0, groups = 0;
    for (auto& [counts, rows] : byCounts) {
      std::sort(rows.begin(), rows.end());
      want.emplace_back(ion.Mz(*library.Mass(rows.front())), rows);
      sharing += rows.size() > 1 ? static_cast<int64_t>(rows.size()) : 0;
      groups += rows.size() > 1 ? 1 : 0;
    }
    std::sort(want.begin(), want.end());

    const CIsobars isobars = FindIsobars(index, ion, CTolerance{5, true});
    EXPECT_EQ(isobars.summary.distinctFormulas, static_cast<int64_t>(want.size()));
    EXPECT_EQ(isobars.summary.sharingFormula, sharing);
    EXPECT_EQ(isobars.summary.isomerGroups, groups);
    EXPECT_GT(sharing, 0);
    ASSERT_EQ(isobars.formulas.size(), want.size());
    ASSERT_EQ(isobars.positions.size(), index.Size());
    ASSERT_EQ(isobars.formulaOf.size(), index.Size());
    for (size_t k = 0; k < want.size(); ++k) {
      const CIsobarFormula& f = isobars.formulas[k];
      std::vector<int32_t> rows;
      for (uint32_t i = f.first; i < f.first + f.products; ++i) {
        rows.push_back(index.RowAt(isobars.positions[i]));
        EXPECT_EQ(isobars.formulaOf[isobars.positions[i]], k);
      }
      EXPECT_EQ(rows, want[k].second) << k;
      EXPECT_EQ(f.mz, want[k].first) << k;
    }
  }
}

TEST(MatchTable, FieldsStayFieldsInBothFormats) {
  struct Case {
    std::string_view field;
    std::string_view tsv;
    std::string_view csv;
    bool text = false;  // a text: in a CSV as a spreadsheet shows it, in a TSV as it is
  } cases[] = {
      {"C2H4O2", "C2H4O2", "C2H4O2"},
      {"a,b", "a,b", "\"a,b\""},
      {"say \"x\"", "say \"x\"", "\"say \"\"x\"\"\""},
      {"tab\there", "tab here", "tab\there"},
      {"two\r\nlines", "two  lines", "\"two\r\nlines\""},
      {"", "", ""},
      {"C2H4O2", "C2H4O2", "C2H4O2", true},
      {"-Gly", "-Gly", "\"=\"\"-Gly\"\"\"", true},
      {"007", "007", "\"=\"\"007\"\"\"", true},
      {"+Boc", "+Boc", "\"=\"\"+Boc\"\"\"", true},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string tsv = "x", csv = "x";
    AppendField(tsv, c.field, MatchTableFormat::Tsv, false, c.text);
    AppendField(csv, c.field, MatchTableFormat::Csv, false, c.text);
    EXPECT_EQ(tsv, "x\t" + std::string(c.tsv));
    EXPECT_EQ(csv, "x," + std::string(c.csv));
  }
  EXPECT_EQ(TableFormatFor("m.CsV"), MatchTableFormat::Csv);
  EXPECT_EQ(TableFormatFor("m.csv.txt"), MatchTableFormat::Tsv);
  EXPECT_EQ(TableFormatFor("csv"), MatchTableFormat::Tsv);
}

}  // namespace
}  // namespace combicalc
