// The mass-spectrum engine on a fuzzed library and peak list: the weighing of
// every product, the mass index, matching with chosen ions and tolerances,
// the peaks and products left over, and the isobars. Each result is checked
// against a brute-force scan of the whole (small) library.
//
// Input (text, so that seeds stay readable):
//   line 1    options, one character each, counted from '0': the tolerance
//             (a row of kTolerances), two characters of six bits each choosing
//             the ions of AllIons(), the peaks made at the products' ions (0-3:
//             none, on the ion, at the tolerance's edges, both), the order
//             (0 the default, 1-5 the five orders), the isobars' ion, side
//             products (bit 0: one part missing) and six bits choosing the
//             common shifts
//   the rest  the template, building block one and two lists and a peak file,
//             separated by '#'; a peak file that does not read gives no peaks
//
// New parts of the engine get a Check function of their own over CMsCase,
// called from LLVMFuzzerTestOneInput.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check.h"
#include "chem/chem.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "ms/exactmass.h"
#include "ms/ions.h"
#include "ms/librarymasses.h"
#include "ms/massindex.h"
#include "ms/peaks.h"
#include "ms/sideproducts.h"

namespace combicalc {
namespace {

// Small enough for a brute-force scan of every product for every peak and ion.
constexpr size_t kMaxRows = 96;
constexpr size_t kMaxReadPeaks = 24;
constexpr size_t kMaxMadePeaks = 24;
// Lists and peak files longer than this only repeat what shorter ones show.
constexpr size_t kMaxInputBytes = 4096;

// From nothing through the tiny and the usual to tolerances that take in the
// whole library (a ppm of 10⁶ and more has no upper edge).
constexpr CTolerance kTolerances[] = {
    {0, true},  {1e-9, true},   {5, true},     {1e5, true}, {1e6, true},  {1e7, true},
    {0, false}, {1e-12, false}, {0.01, false}, {1, false},  {1e4, false}, {1e300, false},
};

constexpr int kHydrogen = 0;
constexpr int kOxygen = 7;

struct MsInput {
  CTolerance tolerance;
  std::vector<const CIon*> ions;
  int madePeaks = 0;
  int order = 0;
  const CIon* isobarIon = nullptr;
  bool deletions = false;
  std::vector<CShift> shifts;
  std::array<std::vector<std::string>, 3> lists;
  std::string peakBytes;
};

std::string_view TakeLine(std::string_view& rest) {
  const size_t lf = rest.find('\n');
  const std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  return line;
}

MsInput ReadInput(std::string_view rest) {
  MsInput in;
  const std::string_view options = TakeLine(rest);
  auto option = [&](size_t i) {
    return i < options.size() ? static_cast<size_t>((static_cast<unsigned char>(options[i]) + 208) % 256) : 0;
  };
  in.tolerance = kTolerances[option(0) % std::size(kTolerances)];
  const std::span<const CIon> all = AllIons();
  const size_t mask = (option(1) & 63) | (option(2) & 63) << 6;
  for (size_t k = 0; k < all.size(); ++k) {
    if (mask & (size_t{1} << k)) in.ions.push_back(&all[k]);
  }
  in.madePeaks = static_cast<int>(option(3) % 4);
  in.order = static_cast<int>(option(4) % 6);
  in.isobarIon = &all[option(5) % all.size()];
  in.deletions = (option(6) & 1) != 0;
  const std::span<const CCommonShift> common = CommonShifts();
  for (size_t k = 0; k < common.size(); ++k) {
    if (option(7) & (size_t{1} << k)) {
      std::optional<CShift> shift = ReadShift(common[k].spec);
      FUZZ_CHECK(shift.has_value());
      in.shifts.push_back(std::move(*shift));
    }
  }
  for (std::vector<std::string>& list : in.lists) {
    const size_t hash = rest.find('#');
    for (std::string& line : SplitListLines(rest.substr(0, std::min(hash, kMaxInputBytes)))) {
      if (!line.empty()) list.push_back(std::move(line));
    }
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash + 1);
  }
  in.peakBytes = std::string(rest.substr(0, kMaxInputBytes));
  auto rows = [&] {
    const size_t n = in.lists[0].size() * in.lists[1].size();
    return in.lists[2].empty() ? n : n * in.lists[2].size();
  };
  while (rows() > kMaxRows) {
    auto& longest = *std::max_element(in.lists.begin(), in.lists.end(),
                                      [](const auto& a, const auto& b) { return a.size() < b.size(); });
    longest.pop_back();
  }
  return in;
}

std::optional<CCombinationResult> Run(const MsInput& in) {
  CCalcModel model;
  for (ListKind kind : kAllKinds) {
    for (const std::string& e : in.lists[Index(kind)]) model.List(kind).Append(e);
  }
  const bool threeParts = model.List(ListKind::Block2).Count() > 0;
  const size_t order = in.order == 0 ? (threeParts ? 0 : 3) : static_cast<size_t>(in.order - 1);
  model.combinationOrder = CombinationOrders()[order].text;
  model.resultQuantity = ResultQuantity::Mass;
  static CHeadlessServices services;
  return RunCombination(model, services);
}

// What the brute force knows of a product (or of what is made without its
// part `missing`): its element counts when it can be made, from the joined
// formulas of its parts read again.
std::optional<ElementCounts> LiteralCounts(const CLibraryMasses& masses, int32_t row, int missing = -1) {
  const int parts = masses.Result().Parts();
  const auto entries = masses.Parts(row);
  std::string text;
  for (int p = 0; p < parts; ++p) {
    if (p != missing) text += entries[static_cast<size_t>(p)]->formula;
  }
  ElementCounts counts;
  if (NormalizeExpression(text) != kStatusAllRight || !ExpandSymbols(text) || !ReadElementFormula(text, counts)) {
    return std::nullopt;
  }
  const int64_t waters = parts - (missing < 0 ? 1 : 2);
  int64_t hydrogen = 0, oxygen = 0;
  for (const auto& [element, n] : counts) {
    if (element == kHydrogen) hydrogen += n;
    if (element == kOxygen) oxygen += n;
  }
  if (hydrogen < 2 * waters || oxygen < waters) return std::nullopt;
  for (auto& [element, n] : counts) {
    if (element == kHydrogen) n -= 2 * waters;
    if (element == kOxygen) n -= waters;
  }
  std::erase_if(counts, [](const auto& c) { return c.second == 0; });
  return counts;
}

std::optional<double> LiteralMass(const CLibraryMasses& masses, int32_t row) {
  const std::optional<ElementCounts> counts = LiteralCounts(masses, row);
  if (!counts) return std::nullopt;
  return WeighCountsExact(*counts, ResultQuantity::Mass);
}

bool Close(double a, double b) { return std::fabs(a - b) <= 1e-11 * std::max(std::fabs(a), std::fabs(b)) + 1e-9; }

struct CMsCase {
  const MsInput& in;
  const CLibraryMasses& masses;
  const CMassIndex& index;
  std::vector<CPeak> peaks;
};

// The index holds every product that can be made and has a mass above zero,
// once, sorted by mass with ties by row, at the mass the literal steps give.
void CheckIndex(const CMassIndex& index, const CLibraryMasses& masses) {
  const int32_t rows = masses.RowCount();
  std::vector<int> positionOf(static_cast<size_t>(rows) + 1, -1);
  for (size_t i = 0; i < index.Size(); ++i) {
    const int32_t row = index.RowAt(i);
    FUZZ_CHECK(row >= 1 && row <= rows);
    FUZZ_CHECK(positionOf[static_cast<size_t>(row)] < 0);
    positionOf[static_cast<size_t>(row)] = static_cast<int>(i);
    FUZZ_CHECK(index.MassAt(i) > 0 && std::isfinite(index.MassAt(i)));
    if (i > 0) {
      FUZZ_CHECK(index.MassAt(i - 1) < index.MassAt(i) ||
                 (index.MassAt(i - 1) == index.MassAt(i) && index.RowAt(i - 1) < row));
    }
  }
  FUZZ_CHECK(index.LeftOut() == rows - static_cast<int32_t>(index.Size()));
  for (int32_t row = 1; row <= rows; ++row) {
    const std::optional<double> literal = LiteralMass(masses, row);
    const std::optional<double> mass = masses.Mass(row);
    FUZZ_CHECK(literal.has_value() == mass.has_value());
    if (literal) FUZZ_CHECK(Close(*literal, *mass));
    const int at = positionOf[static_cast<size_t>(row)];
    FUZZ_CHECK((at >= 0) == (mass && *mass > 0));
    if (at >= 0) FUZZ_CHECK(index.MassAt(static_cast<size_t>(at)) == *mass);
  }
  // The search lands on the first mass at least the one asked for.
  for (size_t i = 0; i < index.Size(); ++i) {
    const double m = index.MassAt(i);
    const size_t first = index.LowerBound(m);
    FUZZ_CHECK(first <= i && index.MassAt(first) == m && (first == 0 || index.MassAt(first - 1) < m));
    FUZZ_CHECK(index.LowerBound(std::nextafter(m, INFINITY)) > i);
  }
  FUZZ_CHECK(index.LowerBound(INFINITY) == index.Size());
  FUZZ_CHECK(index.LowerBound(0) == 0 && index.LowerBound(-INFINITY) == 0);
}

// Peaks on the products' ions, and just inside and outside the tolerance, so
// that the edges are tried as well as the middle.
std::vector<CPeak> MadePeaks(const MsInput& in, const CMassIndex& index) {
  std::vector<CPeak> peaks;
  if (in.madePeaks == 0 || in.ions.empty()) return peaks;
  for (size_t i = 0; i < index.Size() && peaks.size() < kMaxMadePeaks; i += 1 + index.Size() / 4) {
    for (const CIon* ion : in.ions) {
      const double mz = ion->Mz(index.MassAt(i));
      if (!(mz > 0) || !std::isfinite(mz)) continue;
      const double allowed = in.tolerance.ppm ? in.tolerance.value * 1e-6 * mz : in.tolerance.value;
      if (in.madePeaks & 1) peaks.push_back(CPeak{mz, 1, true, 0});
      if (in.madePeaks & 2) {
        for (const double edge : {mz + allowed, std::nextafter(mz + allowed, INFINITY), mz - allowed,
                                  std::nextafter(mz - allowed, -INFINITY)}) {
          if (edge > 0 && std::isfinite(edge)) peaks.push_back(CPeak{edge, 1, true, 0});
        }
      }
    }
  }
  if (peaks.size() > kMaxMadePeaks) peaks.resize(kMaxMadePeaks);
  return peaks;
}

// Every candidate a brute-force scan finds, and nothing else, in the promised
// order: by peak, by ion, by m/z to the microunit, then by row; no product
// twice for one peak and ion; what is left over agrees.
void CheckMatching(const CMsCase& c) {
  const CTolerance& tolerance = c.in.tolerance;
  const CMatch sentinel{7, 7, -7, 7, 7};
  std::vector<CMatch> matches{sentinel};
  MatchPeaks(c.index, c.peaks, c.in.ions, tolerance, matches);
  // Appended after what the list held.
  FUZZ_CHECK(!matches.empty() && matches[0].row == sentinel.row && matches[0].peak == sentinel.peak);
  matches.erase(matches.begin());

  size_t at = 0;
  for (size_t p = 0; p < c.peaks.size(); ++p) {
    const double mz = c.peaks[p].mz;
    const std::vector<CMatch> alone = FindCandidates(c.index, mz, c.in.ions, tolerance);
    size_t aloneAt = 0;
    for (size_t k = 0; k < c.in.ions.size(); ++k) {
      const CIon& ion = *c.in.ions[k];
      // The brute force: every product of the index, in index order.
      std::vector<CMatch> expected;
      for (size_t i = 0; i < c.index.Size(); ++i) {
        const double theoretical = ion.Mz(c.index.MassAt(i));
        if (theoretical <= 0 || !tolerance.Accepts(mz, theoretical)) continue;
        expected.push_back(CMatch{static_cast<uint32_t>(p), static_cast<uint32_t>(k), c.index.RowAt(i), theoretical,
                                  (mz - theoretical) / theoretical * 1e6});
      }
      // The order of the candidates: m/z to the microunit, then row.
      std::vector<CMatch> ordered;
      for (size_t i = 0; i < expected.size();) {
        size_t j = i + 1;
        while (j < expected.size() && expected[j].mz - expected[j - 1].mz < 1e-6) ++j;
        std::vector<CMatch> run(expected.begin() + static_cast<std::ptrdiff_t>(i),
                                expected.begin() + static_cast<std::ptrdiff_t>(j));
        std::sort(run.begin(), run.end(), [](const CMatch& x, const CMatch& y) { return x.row < y.row; });
        ordered.insert(ordered.end(), run.begin(), run.end());
        i = j;
      }
      std::set<int32_t> rows;
      for (const CMatch& e : ordered) {
        FUZZ_CHECK(at < matches.size());
        const CMatch& m = matches[at++];
        FUZZ_CHECK(m.peak == e.peak && m.ion == e.ion && m.row == e.row);
        FUZZ_CHECK(m.mz == e.mz);
        FUZZ_CHECK(tolerance.Accepts(mz, m.mz));
        FUZZ_CHECK(m.errorPpm == e.errorPpm || (std::isnan(m.errorPpm) && std::isnan(e.errorPpm)));
        FUZZ_CHECK(rows.insert(m.row).second);
        // One m/z alone finds the same candidates, as peak 0.
        FUZZ_CHECK(aloneAt < alone.size());
        const CMatch& a = alone[aloneAt++];
        FUZZ_CHECK(a.peak == 0 && a.ion == m.ion && a.row == m.row && a.mz == m.mz);
      }
    }
    FUZZ_CHECK(aloneAt == alone.size());
  }
  FUZZ_CHECK(at == matches.size());

  // The peaks and rows of the matches, collected once: a scan of every match
  // for every peak and product costs tens of millions of steps when a wide
  // tolerance matches everything.
  std::set<uint32_t> matchedPeaks;
  std::set<int32_t> matchedRows;
  for (const CMatch& m : matches) {
    matchedPeaks.insert(m.peak);
    matchedRows.insert(m.row);
  }
  std::vector<uint32_t> unmatched;
  for (size_t p = 0; p < c.peaks.size(); ++p) {
    if (!matchedPeaks.contains(static_cast<uint32_t>(p))) unmatched.push_back(static_cast<uint32_t>(p));
  }
  FUZZ_CHECK(UnmatchedPeaks(c.peaks.size(), matches) == unmatched);

  std::vector<int32_t> missing;
  for (size_t i = 0; i < c.index.Size(); ++i) {
    if (!matchedRows.contains(c.index.RowAt(i))) missing.push_back(c.index.RowAt(i));
  }
  std::sort(missing.begin(), missing.end());
  FUZZ_CHECK(MissingRows(c.index, matches) == missing);
}

// The summary counts what a scan of the products counts; the formulas and
// their neighbours are what a scan of every pair of formulas finds.
void CheckIsobars(const CMsCase& c) {
  const CIon& ion = *c.in.isobarIon;
  const CTolerance& tolerance = c.in.tolerance;
  const CIsobars isobars = FindIsobars(c.index, ion, tolerance);
  const CIsobarSummary& s = isobars.summary;
  const size_t n = c.index.Size();
  FUZZ_CHECK(s.products == static_cast<int64_t>(n));

  std::vector<ElementCounts> formulas;
  for (size_t i = 0; i < n; ++i) formulas.push_back(c.masses.Counts(c.index.RowAt(i)));
  std::vector<ElementCounts> sorted = formulas;
  std::sort(sorted.begin(), sorted.end());
  int64_t distinct = 0, sharing = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    ++distinct;
    if (j - i > 1) sharing += static_cast<int64_t>(j - i);
    i = j;
  }
  FUZZ_CHECK(s.distinctFormulas == distinct);
  FUZZ_CHECK(s.sharingFormula == sharing);

  // The formulas part the index's positions: each position once, a formula's
  // products of one formula by row, no formula twice, the formulas by m/z.
  const std::vector<CIsobarFormula>& f = isobars.formulas;
  FUZZ_CHECK(s.distinctFormulas == static_cast<int64_t>(f.size()));
  FUZZ_CHECK(isobars.positions.size() == n && isobars.formulaOf.size() == n);
  std::vector<bool> seen(n, false);
  int64_t isomerGroups = 0, apart = 0;
  for (size_t k = 0; k < f.size(); ++k) {
    FUZZ_CHECK(f[k].products >= 1 && size_t{f[k].first} + f[k].products <= n);
    if (k > 0) FUZZ_CHECK(f[k - 1].mz <= f[k].mz);
    if (f[k].products >= 2) ++isomerGroups;
    const size_t head = isobars.positions[f[k].first];
    for (uint32_t q = 0; q < f[k].products; ++q) {
      const size_t position = isobars.positions[f[k].first + q];
      FUZZ_CHECK(position < n && !seen[position]);
      seen[position] = true;
      FUZZ_CHECK(isobars.formulaOf[position] == k);
      FUZZ_CHECK(formulas[position] == formulas[head]);
      if (q > 0) FUZZ_CHECK(c.index.RowAt(isobars.positions[f[k].first + q - 1]) < c.index.RowAt(position));
    }
    // Its neighbours are every other formula within the tolerance of its own
    // m/z, counted from it alone (never through a neighbour's neighbour).
    // Ions of m/z 0 or below are nobody's neighbours.
    uint32_t neighbours = 0;
    for (size_t other = 0; other < f.size(); ++other) {
      if (other != k && f[k].mz > 0 && f[other].mz > 0 && tolerance.Accepts(f[other].mz, f[k].mz)) ++neighbours;
    }
    FUZZ_CHECK(f[k].neighbours == neighbours);
    if (neighbours == 0) {
      ++apart;
    } else {
      FUZZ_CHECK(f[k].nearest < f.size() && f[k].nearest != k);
      const double nearest = std::fabs(f[f[k].nearest].mz - f[k].mz);
      FUZZ_CHECK(f[f[k].nearest].mz > 0);
      for (size_t other = 0; other < f.size(); ++other) {
        if (other != k && f[other].mz > 0) FUZZ_CHECK(nearest <= std::fabs(f[other].mz - f[k].mz));
      }
    }
  }
  FUZZ_CHECK(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
  FUZZ_CHECK(s.isomerGroups == isomerGroups);
  FUZZ_CHECK(s.apart == apart);
}

// A side product's counts by the brute force: the product's without the
// missing part, or the product's with the shift's added or taken off (none
// when a count would fall below zero).
std::optional<ElementCounts> LiteralSideCounts(const CLibraryMasses& masses, const CSideProducts& sides, int32_t row,
                                               uint32_t change) {
  const CSideChange& c = sides.Change(change);
  if (c.deletion) return LiteralCounts(masses, row, c.part);
  const std::optional<ElementCounts> product = LiteralCounts(masses, row);
  if (!product) return std::nullopt;
  const CShift& shift = sides.Shifts()[c.shift];
  std::map<uint16_t, int64_t> sum(product->begin(), product->end());
  for (const auto& [element, n] : shift.counts) sum[element] += shift.sign * n;
  ElementCounts counts;
  for (const auto& [element, n] : sum) {
    if (n < 0) return std::nullopt;
    if (n > 0) counts.emplace_back(element, n);
  }
  return counts;
}

// Every side product of every peak and ion that a scan of every (parent,
// change) pair finds, and nothing else: the parent made and of a mass above
// zero, the side product made, its ion above zero and within the tolerance;
// by ion, then by m/z to the microunit, then by parent row and change. Their
// formulas and masses are what the brute force reads from the parts.
void CheckSideProducts(const CMsCase& c) {
  if (!c.in.deletions && c.in.shifts.empty()) return;
  const CSideProducts sides(c.index, c.in.deletions, c.in.shifts);
  const int parts = c.masses.Result().Parts();
  FUZZ_CHECK(sides.ChangeCount() == (c.in.deletions ? static_cast<uint32_t>(parts) : 0) + c.in.shifts.size());
  const int32_t rows = c.masses.RowCount();
  // The side products that can be made, by the brute force.
  struct Side {
    int32_t row;
    uint32_t change;
    double mass;
  };
  std::vector<Side> made;
  for (int32_t row = 1; row <= rows; ++row) {
    const std::optional<double> parent = c.masses.Mass(row);
    for (uint32_t change = 1; change <= sides.ChangeCount(); ++change) {
      const std::optional<ElementCounts> literal = LiteralSideCounts(c.masses, sides, row, change);
      const std::optional<double> mass = sides.Mass(row, change);
      FUZZ_CHECK(literal.has_value() == mass.has_value());
      if (!literal) continue;
      FUZZ_CHECK(Close(WeighCountsExact(*literal, ResultQuantity::Mass), *mass));
      FUZZ_CHECK(sides.HillFormula(row, change) == HillFormula(*literal));
      const std::string changeText = sides.ChangeText(row, change);
      FUZZ_CHECK(changeText.size() >= 1 && (changeText[0] == '-' || changeText[0] == '+'));
      if (parent && *parent > 0 && *mass > 0) made.push_back(Side{row, change, *mass});
    }
  }

  // The case's peaks, and peaks on the side products' ions and at their
  // tolerance's edges, as MadePeaks makes them for the products.
  std::vector<double> peaks;
  for (const CPeak& peak : c.peaks) peaks.push_back(peak.mz);
  if (c.in.madePeaks != 0) {
    const size_t before = peaks.size();
    for (size_t i = 0; i < made.size() && peaks.size() < before + kMaxMadePeaks; i += 1 + made.size() / 4) {
      for (const CIon* ion : c.in.ions) {
        const double mz = ion->Mz(made[i].mass);
        if (!(mz > 0) || !std::isfinite(mz)) continue;
        const double allowed = c.in.tolerance.ppm ? c.in.tolerance.value * 1e-6 * mz : c.in.tolerance.value;
        if (c.in.madePeaks & 1) peaks.push_back(mz);
        if (c.in.madePeaks & 2) {
          for (const double edge : {mz + allowed, std::nextafter(mz + allowed, INFINITY), mz - allowed,
                                    std::nextafter(mz - allowed, -INFINITY)}) {
            if (edge > 0 && std::isfinite(edge)) peaks.push_back(edge);
          }
        }
      }
    }
  }

  for (size_t p = 0; p < peaks.size(); ++p) {
    const double mz = peaks[p];
    const CMatch sentinel{7, 7, -7, 7, 7};
    std::vector<CMatch> found{sentinel};
    sides.AppendCandidates(static_cast<uint32_t>(p), mz, c.in.ions, c.in.tolerance, found);
    FUZZ_CHECK(found[0].row == sentinel.row && found[0].peak == sentinel.peak);
    size_t at = 1;
    for (size_t k = 0; k < c.in.ions.size(); ++k) {
      const CIon& ion = *c.in.ions[k];
      std::vector<CMatch> expected;
      for (const Side& side : made) {
        const double theoretical = ion.Mz(side.mass);
        if (theoretical <= 0 || !c.in.tolerance.Accepts(mz, theoretical)) continue;
        CMatch m{static_cast<uint32_t>(p), static_cast<uint32_t>(k), side.row, theoretical,
                 (mz - theoretical) / theoretical * 1e6};
        m.side = side.change;
        expected.push_back(m);
      }
      std::stable_sort(expected.begin(), expected.end(), [](const CMatch& x, const CMatch& y) { return x.mz < y.mz; });
      for (size_t i = 0; i < expected.size();) {
        size_t j = i + 1;
        while (j < expected.size() && expected[j].mz - expected[j - 1].mz < 1e-6) ++j;
        std::sort(expected.begin() + static_cast<std::ptrdiff_t>(i), expected.begin() + static_cast<std::ptrdiff_t>(j),
                  [](const CMatch& x, const CMatch& y) { return std::tie(x.row, x.side) < std::tie(y.row, y.side); });
        i = j;
      }
      for (const CMatch& e : expected) {
        FUZZ_CHECK(at < found.size());
        const CMatch& f = found[at++];
        FUZZ_CHECK(f.peak == e.peak && f.ion == e.ion && f.row == e.row && f.side == e.side);
        FUZZ_CHECK(f.mz == e.mz && f.errorPpm == e.errorPpm);
      }
    }
    FUZZ_CHECK(at == found.size());
  }
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const MsInput in = ReadInput(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<CCombinationResult> result = Run(in);
  if (!result) return 0;
  const CLibraryMasses masses(*result);
  const CMassIndex index(masses);
  CheckIndex(index, masses);

  CMsCase c{in, masses, index, {}};
  CPeakSource source;
  CPeakError error;
  // mzML and mzXML are left to the library that reads them.
  if (!in.peakBytes.empty() && !SpectrumFormatOf(in.peakBytes) &&
      ReadPeakBytes(in.peakBytes, CPeakOptions{}, source, error)) {
    c.peaks = std::move(source.peaks);
    if (c.peaks.size() > kMaxReadPeaks) c.peaks.resize(kMaxReadPeaks);
  }
  for (const CPeak& peak : MadePeaks(in, index)) c.peaks.push_back(peak);
  CheckMatching(c);
  CheckIsobars(c);
  CheckSideProducts(c);
  return 0;
}
