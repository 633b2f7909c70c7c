// Matching a peak list: candidates by falling intensity, isotope peaks told
// apart from the products they would otherwise be taken for.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "isotopepattern.h"
#include "matchtable.h"

namespace combicalc {
namespace {

// The isotope peaks looked for above a match: M+1 to M+3.
constexpr int kIsotopeShifts = 3;
// The spacing of isotope peaks of charge 1: from ¹⁵N−¹⁴N to ¹³C−¹²C, a little widened.
constexpr double kSpacingLow = 0.9960, kSpacingHigh = 1.0045;

// Answers m/z range queries by a binary search and a walk upward. m_mz and m_order run in parallel
// by rising m/z, and the callbacks get the peak's index in the original list, not its sorted
// position. The span does not own the peaks, so the list must outlive this object and stay in
// place.
class CPeaksByMz {
 public:
  explicit CPeaksByMz(std::span<const CPeak> peaks) : m_peaks(peaks), m_order(peaks.size()) {
    std::iota(m_order.begin(), m_order.end(), 0u);
    std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return peaks[a].mz < peaks[b].mz; });
    for (const uint32_t p : m_order) m_mz.push_back(peaks[p].mz);
  }
  // Calls each(peak) for every peak from low to high m/z.
  template <typename Each>
  void Between(double low, double high, Each each) const {
    for (size_t i = static_cast<size_t>(std::lower_bound(m_mz.begin(), m_mz.end(), low) - m_mz.begin());
         i < m_mz.size() && m_mz[i] <= high; ++i) {
      each(m_order[i]);
    }
  }
  // Calls each(peak) for every peak within the tolerance of mz.
  template <typename Each>
  void Near(double mz, const CTolerance& tolerance, Each each) const {
    // At m/z 500 and 10 ppm the half width is 0.005. The range is widened by a billionth so that
    // rounding drops no peak at the edge; Accepts then makes the decision.
    const double allowed = tolerance.ppm ? tolerance.value * 1e-6 * mz : tolerance.value;
    Between(mz - allowed * (1 + 1e-9), mz + allowed * (1 + 1e-9), [&](uint32_t p) {
      if (tolerance.Accepts(m_peaks[p].mz, mz)) each(p);
    });
  }

 private:
  std::span<const CPeak> m_peaks;
  std::vector<uint32_t> m_order;
  std::vector<double> m_mz;
};

}  // namespace

// One minus the summed differences over the summed larger values. Observed {0.5, 0.1} against
// predicted {0.55, 0.15} differ by 0.10 on a scale of 0.70, which gives about 0.857. For ratios
// not below zero, equal pairs give 1 and a pattern with no observed peaks gives 0; -1 means that
// there was nothing to compare.
double IsotopeScore(const double observed[2], const double predicted[2]) {
  double differ = 0, scale = 0;
  for (int k = 0; k < 2; ++k) {
    differ += std::abs(observed[k] - predicted[k]);
    scale += std::max(observed[k], predicted[k]);
  }
  return scale > 0 ? 1 - differ / scale : -1;
}

// Works in passes: candidates and isotope labels in order of falling intensity, then scores and
// ranks, then charges, then one flat list of matches and the rows without any. The scores need a
// pass of their own over all peaks, since a candidate is compared with peaks whether or not they
// were labelled.
CMatchReport MatchPeakList(const CMassIndex& index, std::vector<CPeak> peaks, std::vector<const CIon*> ions,
                           const CTolerance& tolerance, bool listMissing, std::shared_ptr<const CSideProducts> sides) {
  CMatchReport report;
  report.sides = std::move(sides);
  // Taken from the report, because the parameter is empty after the move. It is null when no side
  // products are looked for.
  const CSideProducts* side = report.sides.get();
  report.peaks = std::move(peaks);
  report.ions = std::move(ions);
  report.tolerance = tolerance;
  // Refers to the list inside the report, and byMz below keeps a span over the same storage, so
  // report.peaks must not be changed or moved until the function is done with both.
  const std::vector<CPeak>& list = report.peaks;
  const size_t n = list.size();
  const CLibraryMasses& library = index.Masses();
  report.isotopes.assign(n, CIsotopeLabel{});
  report.charges.assign(n, 0);

  // The most intense first; peaks without an intensity after them, by m/z.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const CPeak &x = list[a], &y = list[b];
    if (x.hasIntensity != y.hasIntensity) return x.hasIntensity;
    return x.hasIntensity ? x.intensity > y.intensity : x.mz < y.mz;
  });
  const CPeaksByMz byMz(list);

  CIsotopeCalculator calculator;
  std::unordered_map<uint64_t, std::vector<CIsotopePeak>> patterns;
  // Gives the isotope pattern of a match's formula as its ion, computed once per formula key and
  // ion, so that products of equal composition share the work. The key's multiplication wraps,
  // which is defined for unsigned integers, and spreads the keys before the ion's index is added.
  // References stay valid while patterns are added, since unordered_map does not move its elements
  // on a rehash.
  const auto patternOf = [&](const CMatch& m) -> const std::vector<CIsotopePeak>& {
    if (m.side != 0) {
      const uint64_t key = side->CountsKey(m.row, m.side) * 0x9E3779B97F4A7C15ull + m.ion;
      auto found = patterns.find(key);
      if (found == patterns.end()) {
        const ElementCounts counts = side->Counts(m.row, m.side).value_or(ElementCounts{});
        found = patterns.emplace(key, calculator.Pattern(counts, *report.ions[m.ion], 1e-4, kIsotopeShifts)).first;
      }
      return found->second;
    }
    const uint64_t key = library.CountsKey(m.row) * 0x9E3779B97F4A7C15ull + m.ion;
    auto found = patterns.find(key);
    if (found == patterns.end()) {
      found =
          patterns.emplace(key, calculator.Pattern(library.Counts(m.row), *report.ions[m.ion], 1e-4, kIsotopeShifts))
              .first;
    }
    return found->second;
  };

  std::vector<uint8_t> taken(n, 0);
  std::vector<std::vector<CMatch>> byPeak(n);
  for (const uint32_t p : order) {
    // Marked before the isotope test, so a peak skipped as an isotope peak is also closed to
    // claims from weaker peaks later in the order.
    taken[p] = 1;
    CIsotopeLabel& label = report.isotopes[p];
    if (label.shift != 0) {
      const CPeak& parent = list[label.parent];
      // An isotope peak is matched in its own right when it is more than twice as high as its
      // parent predicts. With a parent of 1000 and a relative height of 0.3, 300 is expected, so
      // it must exceed 600. Without both intensities it stays an isotope peak.
      const bool stronger =
          list[p].hasIntensity && parent.hasIntensity && list[p].intensity > 2 * label.relative * parent.intensity;
      if (!stronger) continue;
      label.matchedToo = true;
    }
    std::vector<CMatch>& matches = byPeak[p];
    matches = FindCandidates(index, list[p].mz, report.ions, tolerance);
    if (side) side->AppendCandidates(p, list[p].mz, report.ions, tolerance, matches);
    for (CMatch& m : matches) {
      m.peak = p;
      // The peaks not yet taken at this product's isotope positions are its
      // isotope peaks (the nearest claim wins).
      for (const CIsotopePeak& isotope : patternOf(m)) {
        if (isotope.shift == 0) continue;
        byMz.Near(isotope.mz, tolerance, [&](uint32_t q) {
          if (taken[q]) return;
          const double ppm = (list[q].mz - isotope.mz) / isotope.mz * 1e6;
          CIsotopeLabel& other = report.isotopes[q];
          // A shift of 0 means not yet labelled. Of two claims the smaller absolute error wins,
          // and on a tie the earlier one stays, which comes from the peak that stood first in the
          // order.
          if (other.shift != 0 && std::abs(other.errorPpm) <= std::abs(ppm)) return;
          other = CIsotopeLabel{isotope.shift, p, m.ion, m.row, isotope.mz, ppm, isotope.relative, false, m.side};
        });
      }
    }
  }

  // Scores and ranks of each peak's candidates.
  for (uint32_t p = 0; p < n; ++p) {
    std::vector<CMatch>& matches = byPeak[p];
    if (matches.empty()) continue;
    // The ratios below divide by this intensity, so a peak without one, or with zero, leaves its
    // candidates unscored.
    if (list[p].hasIntensity && list[p].intensity > 0) {
      for (CMatch& m : matches) {
        double observed[2] = {0, 0}, predicted[2] = {0, 0};
        for (const CIsotopePeak& isotope : patternOf(m)) {
          // M+3 is used for labelling isotope peaks but not for the score, which compares M+1 and
          // M+2.
          if (isotope.shift < 1 || isotope.shift > 2) continue;
          predicted[isotope.shift - 1] = isotope.relative;
          // The highest peak within the tolerance counts as the observed one. If there is none,
          // the ratio stays 0 and lowers the score.
          byMz.Near(isotope.mz, tolerance, [&](uint32_t q) {
            if (list[q].hasIntensity)
              observed[isotope.shift - 1] =
                  std::max(observed[isotope.shift - 1], list[q].intensity / list[p].intensity);
          });
        }
        m.isotopeScore = static_cast<float>(IsotopeScore(observed, predicted));
      }
    }
    // Products of one formula differ in the last bits of their errors: to a
    // thousandth of a ppm the errors are equal, and equal fits share a rank.
    // The run's own products come before side products.
    const auto fit = [&](uint32_t a) {
      return std::make_tuple(matches[a].side != 0, std::llround(std::abs(matches[a].errorPpm) * 1e3),
                             -matches[a].isotopeScore);
    };
    std::vector<uint32_t> byFit(matches.size());
    std::iota(byFit.begin(), byFit.end(), 0u);
    std::stable_sort(byFit.begin(), byFit.end(), [&](uint32_t a, uint32_t b) { return fit(a) < fit(b); });
    for (size_t r = 0; r < byFit.size(); ++r) {
      const bool tie = r > 0 && fit(byFit[r]) == fit(byFit[r - 1]);
      // Equal fits take the rank of the one before, and the next fit takes its position: two equal
      // best fits and a third give 1, 1, 3.
      matches[byFit[r]].rank = tie ? matches[byFit[r - 1]].rank : static_cast<uint32_t>(r + 1);
      matches[byFit[r]].candidates = static_cast<uint32_t>(matches.size());
    }
  }

  // The charge each peak's isotope spacing shows: the highest z with a peak
  // 1.003/z above it.
  for (uint32_t p = 0; p < n; ++p) {
    const double mz = list[p].mz;
    const double allowed = tolerance.ppm ? tolerance.value * 1e-6 * mz : tolerance.value;
    // The highest charge is tried first, because a doubly charged pattern also has a peak a whole
    // unit up, its M+2, and would otherwise pass for charge 1. For z = 2 the window runs from
    // 0.498 to 0.50225 above the peak, widened by the tolerance. If no charge fits, the entry
    // stays 0.
    for (int z = 3; z >= 1; --z) {
      bool seen = false;
      byMz.Between(mz + kSpacingLow / z - allowed, mz + kSpacingHigh / z + allowed, [&](uint32_t) { seen = true; });
      if (seen) {
        report.charges[p] = static_cast<int8_t>(z);
        break;
      }
    }
  }

  size_t total = 0;
  for (const auto& matches : byPeak) total += matches.size();
  report.matches.reserve(total);
  for (uint32_t p = 0; p < n; ++p) {
    // Appending peak by peak keeps the matches of one peak next to each other, which MakeCoverage
    // relies on. A peak labelled as an isotope peak is explained and so is not listed as
    // unmatched.
    report.matches.insert(report.matches.end(), byPeak[p].begin(), byPeak[p].end());
    if (byPeak[p].empty() && report.isotopes[p].shift == 0) report.unmatched.push_back(p);
  }
  std::vector<int32_t> missing;
  if (side) {
    // Side products are filtered out first, so that finding one does not count as finding the
    // product of the run whose row it carries.
    std::vector<CMatch> own;
    for (const CMatch& m : report.matches) {
      if (m.side == 0) own.push_back(m);
    }
    missing = MissingRows(index, own);
  } else {
    missing = MissingRows(index, report.matches);
  }
  report.notSeen = static_cast<int64_t>(missing.size());
  if (listMissing) {
    report.missing = std::move(missing);
    // Rows count from 1, hence the extra slot. A row that the mass index does not hold is one that
    // cannot be made.
    std::vector<uint8_t> made(static_cast<size_t>(library.RowCount()) + 1, 0);
    for (size_t i = 0; i < index.Size(); ++i) made[static_cast<size_t>(index.RowAt(i))] = 1;
    for (int32_t row = 1; row <= library.RowCount(); ++row) {
      if (!made[static_cast<size_t>(row)]) report.unmakeable.push_back(row);
    }
  }
  return report;
}

// Sums the matches up by product. The index must be the one that the report and the isobars were
// made from, since formulaOf is read by position in that index, and the report's matches must
// stand grouped by peak.
CCoverage MakeCoverage(const CMassIndex& index, const CMatchReport& report, const CIsobars& isobars) {
  const CLibraryMasses& library = index.Masses();
  CCoverage coverage;
  coverage.products = library.RowCount();
  coverage.rows.assign(static_cast<size_t>(library.RowCount()), CCoverageRow{});
  // Leads from a library row to its position in the index, and from there to its formula in the
  // isobars. UINT32_MAX marks a row that the index does not hold.
  std::vector<uint32_t> positionOf(static_cast<size_t>(library.RowCount()) + 1, UINT32_MAX);
  for (size_t i = 0; i < index.Size(); ++i) positionOf[static_cast<size_t>(index.RowAt(i))] = static_cast<uint32_t>(i);
  for (int32_t row = 1; row <= library.RowCount(); ++row) {
    CCoverageRow& c = coverage.rows[static_cast<size_t>(row - 1)];
    const uint32_t position = positionOf[static_cast<size_t>(row)];
    if (position == UINT32_MAX) {
      c.status = CoverageStatus::CannotMake;
      continue;
    }
    const CIsobarFormula& f = isobars.formulas[isobars.formulaOf[position]];
    // The formula's product count includes this product, so one is taken off.
    c.sameFormula = f.products - 1;
    c.neighbours = f.neighbours;
  }
  coverage.formulas = isobars.summary.distinctFormulas;
  coverage.apart = isobars.summary.apart;

  // Each peak's matches: unambiguous when they all share one formula. A side
  // product of another formula at the peak makes it ambiguous too, but is
  // no product seen.
  const auto formulaOf = [&](int32_t row) { return isobars.formulaOf[positionOf[static_cast<size_t>(row)]]; };
  // Side products have no position in the index, so a comparison involving one goes by the key of
  // its element counts instead of the formula number.
  const auto keyOf = [&](const CMatch& m) {
    return m.side == 0 ? library.CountsKey(m.row) : report.sides->CountsKey(m.row, m.side);
  };
  const auto sameFormula = [&](const CMatch& a, const CMatch& b) {
    if (a.side == 0 && b.side == 0) return formulaOf(a.row) == formulaOf(b.row);
    return keyOf(a) == keyOf(b);
  };
  // Each turn handles the run [i, j) of matches that share a peak. Comparing every match with the
  // first one is enough to know whether they all have one formula.
  for (size_t i = 0; i < report.matches.size();) {
    size_t j = i;
    bool oneFormula = true;
    while (j < report.matches.size() && report.matches[j].peak == report.matches[i].peak) {
      oneFormula = oneFormula && sameFormula(report.matches[j], report.matches[i]);
      ++j;
    }
    const CPeak& peak = report.peaks[report.matches[i].peak];
    for (size_t k = i; k < j; ++k) {
      const CMatch& m = report.matches[k];
      if (m.side != 0) continue;
      CCoverageRow& c = coverage.rows[static_cast<size_t>(m.row - 1)];
      // Must be read before the ion's bit is set below, since an empty mask is what marks the
      // product's first match.
      const bool first = c.ions == 0;
      // A peak adds its intensity once, whatever ions it matched the product as.
      const bool samePeak = k > i && std::any_of(report.matches.begin() + static_cast<std::ptrdiff_t>(i),
                                                 report.matches.begin() + static_cast<std::ptrdiff_t>(k),
                                                 [&](const CMatch& x) { return x.row == m.row && x.side == 0; });
      // One bit per ion: ion 2 sets the value 4. Ions from 31 upward share the top bit, which
      // keeps the shift within 32 bits.
      c.ions |= 1u << std::min<uint32_t>(m.ion, 31);
      c.bestPpm = first ? std::abs(m.errorPpm) : std::min(c.bestPpm, std::abs(m.errorPpm));
      if (!samePeak && peak.hasIntensity) c.intensity += peak.intensity;
      // One peak with a single formula is enough for SeenUnique, and an ambiguous peak does not
      // take it back, whichever comes first.
      if (oneFormula) {
        c.status = CoverageStatus::SeenUnique;
      } else if (c.status != CoverageStatus::SeenUnique) {
        c.status = CoverageStatus::SeenShared;
      }
    }
    i = j;
  }
  for (const CCoverageRow& c : coverage.rows) {
    // Seen includes the unambiguous products, so unique is a part of seen and not an addition to
    // it.
    coverage.seen += c.status == CoverageStatus::SeenUnique || c.status == CoverageStatus::SeenShared ? 1 : 0;
    coverage.unique += c.status == CoverageStatus::SeenUnique ? 1 : 0;
  }
  return coverage;
}

}  // namespace combicalc
