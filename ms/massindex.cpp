#include "massindex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace combicalc {
namespace {

// Below this many keys a comparison sort is the faster: a pass of the radix
// sort clears and adds up its 65,537 counters however few keys there are.
constexpr size_t kRadixSortMinimum = 1024;

// Sorts few keys (and rows with them, when given) by comparison, equal keys
// in the order they came.
void ComparisonSort(std::vector<uint64_t>& keys, std::vector<int32_t>* rows) {
  const size_t n = keys.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::sort(order.begin(), order.end(),
            [&keys](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
  std::vector<uint64_t> sortedKeys(n);
  std::vector<int32_t> sortedRows(rows ? n : 0);
  for (size_t i = 0; i < n; ++i) {
    sortedKeys[i] = keys[order[i]];
    if (rows) sortedRows[i] = (*rows)[order[i]];
  }
  keys.swap(sortedKeys);
  if (rows) rows->swap(sortedRows);
}

// Sorts keys (and rows with them, when given) stably: with a radix sort of
// four 16-bit digits, or by comparison when there are few.
void RadixSort(std::vector<uint64_t>& keys, std::vector<int32_t>* rows) {
  const size_t n = keys.size();
  if (n < kRadixSortMinimum) {
    ComparisonSort(keys, rows);
    return;
  }
  std::vector<uint64_t> keysTmp(n);
  std::vector<int32_t> rowsTmp(rows ? n : 0);
  std::vector<uint32_t> counts(65537);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i < n; ++i) ++counts[((keys[i] >> shift) & 0xFFFF) + 1];
    // A digit that all keys share leaves the order as it is.
    if (std::find(counts.begin() + 1, counts.end(), static_cast<uint32_t>(n)) != counts.end()) continue;
    for (size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
    for (size_t i = 0; i < n; ++i) {
      const uint32_t at = counts[(keys[i] >> shift) & 0xFFFF]++;
      keysTmp[at] = keys[i];
      if (rows) rowsTmp[at] = (*rows)[i];
    }
    keys.swap(keysTmp);
    if (rows) rows->swap(rowsTmp);
  }
}

// Sorts (mass, row) pairs by mass: the bits of a positive double order as its value.
void SortByMass(std::vector<double>& masses, std::vector<int32_t>& rows) {
  // An empty vector's data() may be null, which memcpy must never be given.
  if (masses.empty()) return;
  std::vector<uint64_t> keys(masses.size());
  std::memcpy(keys.data(), masses.data(), masses.size() * sizeof(double));
  RadixSort(keys, &rows);
  std::memcpy(masses.data(), keys.data(), masses.size() * sizeof(double));
}

void Candidates(const CMassIndex& index, uint32_t peak, double mz, std::span<const CIon* const> ions,
                const CTolerance& tolerance, std::vector<CMatch>& out) {
  for (size_t k = 0; k < ions.size(); ++k) {
    const size_t first = out.size();
    const CIon& ion = *ions[k];
    const auto [low, high] = NeutralWindow(ion, mz, tolerance);
    for (size_t i = index.LowerBound(low); i < index.Size() && index.MassAt(i) <= high; ++i) {
      const double theoretical = ion.Mz(index.MassAt(i));
      // An ion of m/z 0 or below is nothing a spectrum shows (a tolerance in u
      // would otherwise take it in near 0).
      if (theoretical <= 0 || !tolerance.Accepts(mz, theoretical)) continue;
      out.push_back(
          CMatch{peak, static_cast<uint32_t>(k), index.RowAt(i), theoretical, (mz - theoretical) / theoretical * 1e6});
    }
    // Products of one formula differ in the last bits of their sums: to the
    // microunit they are one m/z, listed by row. They come in mass order, so
    // only runs of such neighbours need sorting.
    for (size_t i = first; i < out.size();) {
      size_t j = i + 1;
      while (j < out.size() && out[j].mz - out[j - 1].mz < 1e-6) ++j;
      if (j - i > 1) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j),
                  [](const CMatch& x, const CMatch& y) { return x.row < y.row; });
      }
      i = j;
    }
  }
}

}  // namespace

std::pair<double, double> NeutralWindow(const CIon& ion, double mz, const CTolerance& tolerance) {
  double low, high;
  if (tolerance.ppm) {
    const double f = tolerance.value * 1e-6;
    low = mz / (1 + f);
    high = f < 1 ? mz / (1 - f) : INFINITY;
  } else {
    low = mz - tolerance.value;
    high = mz + tolerance.value;
  }
  const double a = ion.NeutralMass(low), b = ion.NeutralMass(high);
  // The slack follows the sizes the neutral mass is worked out from: a light
  // product under a heavy adduct is a small difference of large numbers.
  const double scale = std::max({std::abs(a), std::abs(b), std::abs(mz * ion.charge), std::abs(ion.adduct)});
  const double slack = 1e-9 * scale;
  return {std::min(a, b) - slack, std::max(a, b) + slack};
}

bool CTolerance::Accepts(double observed, double theoretical) const {
  const double allowed = ppm ? value * 1e-6 * theoretical : value;
  return std::abs(observed - theoretical) <= allowed;
}

CMassIndex::CMassIndex(const CLibraryMasses& masses) : m_library(masses) {
  m_masses.reserve(static_cast<size_t>(masses.RowCount()));
  m_rows.reserve(static_cast<size_t>(masses.RowCount()));
  masses.AppendAllMasses(m_masses, m_rows);
  // A product of mass zero or below (an empty formula) has no ion to see.
  size_t kept = 0;
  for (size_t i = 0; i < m_masses.size(); ++i) {
    if (m_masses[i] > 0) {
      m_masses[kept] = m_masses[i];
      m_rows[kept++] = m_rows[i];
    }
  }
  m_masses.resize(kept);
  m_rows.resize(kept);
  SortByMass(m_masses, m_rows);
  m_masses.shrink_to_fit();
  m_rows.shrink_to_fit();

  // No slices for an empty index or one of a single mass: LowerBound then
  // halves the whole index (and no slice width divides by a zero range).
  if (m_masses.empty() || m_masses.back() == m_masses.front()) return;
  const size_t slices = m_masses.size() / 4 + 1;
  m_sliceLow = m_masses.front();
  m_slicesPerUnit = static_cast<double>(slices) / (m_masses.back() - m_sliceLow);
  m_sliceFirst.resize(slices + 1);
  size_t i = 0;
  for (size_t s = 0; s <= slices; ++s) {
    const double start = m_sliceLow + static_cast<double>(s) / m_slicesPerUnit;
    while (i < m_masses.size() && m_masses[i] < start) ++i;
    m_sliceFirst[s] = static_cast<uint32_t>(i);
  }
  m_sliceFirst.back() = static_cast<uint32_t>(m_masses.size());
}

size_t CMassIndex::LowerBound(double mass) const {
  auto first = m_masses.begin(), last = m_masses.end();
  if (m_slicesPerUnit > 0 && mass > m_sliceLow) {
    const double at = (mass - m_sliceLow) * m_slicesPerUnit;
    const size_t slices = m_sliceFirst.size() - 1;
    if (at < static_cast<double>(slices)) {
      // The slice's first product may lie on either side of mass by a rounding
      // of the slice start: search from the slice before to the one after.
      const auto s = static_cast<size_t>(at);
      first = m_masses.begin() + m_sliceFirst[s == 0 ? 0 : s - 1];
      last = m_masses.begin() + m_sliceFirst[std::min(s + 2, slices)];
    } else {
      first = m_masses.begin() + m_sliceFirst[slices - 1];
    }
  }
  return static_cast<size_t>(std::lower_bound(first, last, mass) - m_masses.begin());
}

void MatchPeaks(const CMassIndex& index, std::span<const CPeak> peaks, std::span<const CIon* const> ions,
                const CTolerance& tolerance, std::vector<CMatch>& matches) {
  // Room for every product of every window first: growing the list copies
  // hundreds of thousands of matches several times over.
  size_t room = 0;
  for (const CPeak& peak : peaks) {
    for (const CIon* ion : ions) {
      const auto [low, high] = NeutralWindow(*ion, peak.mz, tolerance);
      room += index.LowerBound(std::nextafter(high, INFINITY)) - index.LowerBound(low);
    }
  }
  matches.reserve(matches.size() + room);
  for (size_t p = 0; p < peaks.size(); ++p)
    Candidates(index, static_cast<uint32_t>(p), peaks[p].mz, ions, tolerance, matches);
}

std::vector<CMatch> FindCandidates(const CMassIndex& index, double mz, std::span<const CIon* const> ions,
                                   const CTolerance& tolerance) {
  std::vector<CMatch> out;
  Candidates(index, 0, mz, ions, tolerance, out);
  return out;
}

std::vector<uint32_t> UnmatchedPeaks(size_t peakCount, std::span<const CMatch> matches) {
  std::vector<uint8_t> matched(peakCount, 0);
  for (const CMatch& m : matches) matched[m.peak] = 1;
  std::vector<uint32_t> out;
  for (size_t p = 0; p < peakCount; ++p) {
    if (!matched[p]) out.push_back(static_cast<uint32_t>(p));
  }
  return out;
}

std::vector<int32_t> MissingRows(const CMassIndex& index, std::span<const CMatch> matches) {
  std::vector<uint8_t> seen(static_cast<size_t>(index.Masses().RowCount()) + 1, 0);
  for (const CMatch& m : matches) seen[static_cast<size_t>(m.row)] = 1;
  std::vector<int32_t> rows;
  for (size_t i = 0; i < index.Size(); ++i) {
    if (!seen[static_cast<size_t>(index.RowAt(i))]) rows.push_back(index.RowAt(i));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

namespace {

// Adds a formula of products positions[first..] (already in place) to isobars.
void AddFormula(CIsobars& isobars, uint32_t first, uint32_t products, double mz) {
  CIsobarFormula f;
  f.first = first;
  f.products = products;
  f.mz = mz;
  isobars.formulas.push_back(f);
  if (products > 1) {
    isobars.summary.sharingFormula += products;
    ++isobars.summary.isomerGroups;
  }
}

// Whether two neighbouring masses of the index may be sums of one formula:
// different sums of the same counts differ in their last bits only.
bool SameMass(double low, double high) { return high - low <= high * 1e-9; }

// Groups the index's products by formula key from their mass order, each
// group by row, the groups by m/z and then by first row. Different sums of
// one formula's counts differ in their last bits only, so its products lie
// next to each other there, in one run of masses SameMass joins: only such
// runs are sorted, by key and then by row. Runs come in the order of their
// masses, and with them their ions' m/z.
void GroupByMassRuns(const CMassIndex& index, const CIon& ion, CIsobars& isobars) {
  const CLibraryMasses& library = index.Masses();
  const size_t n = index.Size();
  size_t runs = 0;
  for (size_t i = 0; i < n; ++i) runs += i == 0 || !SameMass(index.MassAt(i - 1), index.MassAt(i)) ? 1 : 0;
  isobars.positions.reserve(n);
  isobars.formulaOf.reserve(n);
  isobars.formulas.reserve(runs);

  struct Member {
    uint64_t key;
    int32_t row;
    uint32_t position;
  };
  std::vector<Member> members;
  std::vector<std::pair<size_t, size_t>> groups;  // [begin, end) of members
  std::vector<uint32_t> formulaOfRun;
  for (size_t a = 0; a < n;) {
    size_t b = a + 1;
    while (b < n && SameMass(index.MassAt(b - 1), index.MassAt(b))) ++b;
    if (b - a == 1) {
      const auto formula = static_cast<uint32_t>(isobars.formulas.size());
      AddFormula(isobars, static_cast<uint32_t>(isobars.positions.size()), 1, ion.Mz(index.MassAt(a)));
      isobars.positions.push_back(static_cast<uint32_t>(a));
      isobars.formulaOf.push_back(formula);
      a = b;
      continue;
    }
    members.clear();
    for (size_t i = a; i < b; ++i) {
      const int32_t row = index.RowAt(i);
      members.push_back(Member{library.CountsKey(row), row, static_cast<uint32_t>(i)});
    }
    std::sort(members.begin(), members.end(),
              [](const Member& x, const Member& y) { return x.key != y.key ? x.key < y.key : x.row < y.row; });
    groups.clear();
    for (size_t i = 0; i < members.size();) {
      size_t j = i + 1;
      while (j < members.size() && members[j].key == members[i].key) ++j;
      groups.emplace_back(i, j);
      i = j;
    }
    const auto mzOf = [&](const std::pair<size_t, size_t>& g) {
      return ion.Mz(index.MassAt(members[g.first].position));
    };
    if (groups.size() > 1) {
      std::sort(groups.begin(), groups.end(), [&](const auto& x, const auto& y) {
        const double mx = mzOf(x), my = mzOf(y);
        return mx != my ? mx < my : members[x.first].row < members[y.first].row;
      });
    }
    formulaOfRun.resize(b - a);
    for (const auto& g : groups) {
      const auto formula = static_cast<uint32_t>(isobars.formulas.size());
      AddFormula(isobars, static_cast<uint32_t>(isobars.positions.size()), static_cast<uint32_t>(g.second - g.first),
                 mzOf(g));
      for (size_t m = g.first; m < g.second; ++m) {
        isobars.positions.push_back(members[m].position);
        formulaOfRun[members[m].position - a] = formula;
      }
    }
    isobars.formulaOf.insert(isobars.formulaOf.end(), formulaOfRun.begin(), formulaOfRun.end());
    a = b;
  }
}

}  // namespace

CIsobars FindIsobars(const CMassIndex& index, const CIon& ion, const CTolerance& tolerance) {
  CIsobars result;
  GroupByMassRuns(index, ion, result);
  CIsobarSummary& s = result.summary;
  s.products = static_cast<int64_t>(index.Size());
  s.distinctFormulas = static_cast<int64_t>(result.formulas.size());
  std::vector<CIsobarFormula>& formulas = result.formulas;

  // Each formula's neighbours: the run of formulas around it within the
  // tolerance of its own m/z. The run's ends only move up as the m/z rises.
  // Ions of m/z 0 or below (an adduct taking off more than a small product
  // weighs) are seen by no spectrum: they have no neighbours and are nobody's.
  size_t seen = 0;
  while (seen < formulas.size() && formulas[seen].mz <= 0) ++seen;
  s.apart += static_cast<int64_t>(seen);
  size_t low = seen, high = seen;
  for (size_t k = seen; k < formulas.size(); ++k) {
    CIsobarFormula& f = formulas[k];
    while (low < k && !tolerance.Accepts(formulas[low].mz, f.mz)) ++low;
    high = std::max(high, k);
    while (high + 1 < formulas.size() && tolerance.Accepts(formulas[high + 1].mz, f.mz)) ++high;
    f.neighbours = static_cast<uint32_t>(high - low);
    if (f.neighbours == 0) {
      ++s.apart;
      continue;
    }
    const bool below = k > low;
    const bool above = k < high;
    const size_t nearest = below && (!above || f.mz - formulas[k - 1].mz <= formulas[k + 1].mz - f.mz) ? k - 1 : k + 1;
    f.nearest = static_cast<uint32_t>(nearest);
    f.nearestPpm = (formulas[nearest].mz - f.mz) / f.mz * 1e6;
    f.spanPpm = (formulas[high].mz - formulas[low].mz) / f.mz * 1e6;
    const double span = formulas[high].mz - formulas[low].mz;
    s.largestSpan = std::max(s.largestSpan, tolerance.ppm ? f.spanPpm : span);
  }
  return result;
}

}  // namespace combicalc
