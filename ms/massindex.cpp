#include "massindex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace combicalc {
namespace {

// Sorts (mass, row) pairs by mass with a radix sort on the bits of the masses:
// a positive double's bits order as its value.
void SortByMass(std::vector<double>& masses, std::vector<int32_t>& rows) {
  const size_t n = masses.size();
  std::vector<uint64_t> keys(n), keysTmp(n);
  std::vector<int32_t> rowsTmp(n);
  for (size_t i = 0; i < n; ++i) std::memcpy(&keys[i], &masses[i], sizeof(double));
  for (int shift = 0; shift < 64; shift += 16) {
    std::vector<uint32_t> counts(65537, 0);
    for (size_t i = 0; i < n; ++i) ++counts[((keys[i] >> shift) & 0xFFFF) + 1];
    bool allInOne = false;
    for (size_t b = 1; b < counts.size(); ++b) allInOne = allInOne || counts[b] == n;
    if (allInOne) continue;
    for (size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
    for (size_t i = 0; i < n; ++i) {
      const uint32_t at = counts[(keys[i] >> shift) & 0xFFFF]++;
      keysTmp[at] = keys[i];
      rowsTmp[at] = rows[i];
    }
    keys.swap(keysTmp);
    rows.swap(rowsTmp);
  }
  for (size_t i = 0; i < n; ++i) std::memcpy(&masses[i], &keys[i], sizeof(double));
}

// The neutral masses whose ions may lie within the tolerance of mz, widened a
// little so that the exact test decides at the edges.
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
  const double slack = 1e-9 * std::max(std::abs(a), std::abs(b));
  return {std::min(a, b) - slack, std::max(a, b) + slack};
}

void Candidates(const CMassIndex& index, uint32_t peak, double mz, std::span<const CIon* const> ions,
                const CTolerance& tolerance, std::vector<CMatch>& out) {
  const size_t first = out.size();
  for (size_t k = 0; k < ions.size(); ++k) {
    const CIon& ion = *ions[k];
    const auto [low, high] = NeutralWindow(ion, mz, tolerance);
    for (size_t i = index.LowerBound(low); i < index.Size() && index.MassAt(i) <= high; ++i) {
      const double theoretical = ion.Mz(index.MassAt(i));
      if (!tolerance.Accepts(mz, theoretical)) continue;
      out.push_back(CMatch{peak, static_cast<uint32_t>(k), index.RowAt(i), theoretical,
                           (mz - theoretical) / theoretical * 1e6});
    }
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](const CMatch& x, const CMatch& y) {
    const double ex = std::abs(x.errorPpm), ey = std::abs(y.errorPpm);
    if (ex != ey) return ex < ey;
    if (x.ion != y.ion) return x.ion < y.ion;
    return x.row < y.row;
  });
}

}  // namespace

bool CTolerance::Accepts(double observed, double theoretical) const {
  const double allowed = ppm ? value * 1e-6 * theoretical : value;
  return std::abs(observed - theoretical) <= allowed;
}

CMassIndex::CMassIndex(const CLibraryMasses& masses) : m_library(masses) {
  const int32_t rows = masses.RowCount();
  m_masses.reserve(static_cast<size_t>(rows));
  m_rows.reserve(static_cast<size_t>(rows));
  for (int32_t row = 1; row <= rows; ++row) {
    if (const std::optional<double> mass = masses.Mass(row); mass && *mass > 0) {
      m_masses.push_back(*mass);
      m_rows.push_back(row);
    }
  }
  SortByMass(m_masses, m_rows);
  m_masses.shrink_to_fit();
  m_rows.shrink_to_fit();
}

size_t CMassIndex::LowerBound(double mass) const {
  return static_cast<size_t>(std::lower_bound(m_masses.begin(), m_masses.end(), mass) - m_masses.begin());
}

void MatchPeaks(const CMassIndex& index, std::span<const CPeak> peaks, std::span<const CIon* const> ions,
                const CTolerance& tolerance, std::vector<CMatch>& matches) {
  for (size_t p = 0; p < peaks.size(); ++p) Candidates(index, static_cast<uint32_t>(p), peaks[p].mz, ions, tolerance, matches);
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

CIsobars FindIsobars(const CMassIndex& index, const CIon& ion, const CTolerance& tolerance) {
  CIsobars result;
  CIsobarSummary& s = result.summary;
  const CLibraryMasses& library = index.Masses();
  const size_t n = index.Size();
  s.products = static_cast<int64_t>(n);

  // Products of one formula have the same mass up to the rounding of their
  // sums; products within a hair of each other are compared by their counts.
  std::vector<std::pair<uint64_t, uint32_t>> run;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && index.MassAt(j) - index.MassAt(j - 1) <= 1e-9 * index.MassAt(j)) ++j;
    if (j - i == 1) {
      ++s.distinctFormulas;
    } else {
      run.clear();
      for (size_t k = i; k < j; ++k) run.emplace_back(library.CountsKey(index.RowAt(k)), static_cast<uint32_t>(k));
      std::sort(run.begin(), run.end());
      for (size_t a = 0; a < run.size();) {
        size_t b = a + 1;
        while (b < run.size() && run[b].first == run[a].first) ++b;
        // Equal keys: the counts decide (a collision of keys splits the run).
        std::vector<ElementCounts> kinds;
        std::vector<int64_t> sizes;
        for (size_t k = a; k < b; ++k) {
          ElementCounts c = library.Counts(index.RowAt(run[k].second));
          auto it = std::find(kinds.begin(), kinds.end(), c);
          if (it == kinds.end()) {
            kinds.push_back(std::move(c));
            sizes.push_back(1);
          } else {
            ++sizes[static_cast<size_t>(it - kinds.begin())];
          }
        }
        s.distinctFormulas += static_cast<int64_t>(kinds.size());
        for (int64_t size : sizes) {
          if (size > 1) s.sharingFormula += size;
        }
        a = b;
      }
    }
    i = j;
  }

  // The ion's m/z rises with the neutral mass, so the index order is the m/z order.
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // first position, size
  size_t start = 0;
  double previous = n > 0 ? ion.Mz(index.MassAt(0)) : 0;
  for (size_t i = 1; i <= n; ++i) {
    const double mz = i < n ? ion.Mz(index.MassAt(i)) : 0;
    if (i == n || !tolerance.Accepts(mz, previous)) {
      if (i - start > 1) spans.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(i - start));
      start = i;
    }
    previous = mz;
  }
  std::stable_sort(spans.begin(), spans.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  s.groups = static_cast<int64_t>(spans.size());
  result.groups.starts.push_back(0);
  for (const auto& [first, size] : spans) {
    s.inGroups += size;
    const size_t from = result.groups.positions.size();
    for (uint32_t k = 0; k < size; ++k) result.groups.positions.push_back(first + k);
    std::sort(result.groups.positions.begin() + static_cast<std::ptrdiff_t>(from), result.groups.positions.end(),
              [&index](uint32_t x, uint32_t y) { return index.RowAt(x) < index.RowAt(y); });
    result.groups.starts.push_back(static_cast<uint32_t>(result.groups.positions.size()));
  }
  return result;
}

}  // namespace combicalc
