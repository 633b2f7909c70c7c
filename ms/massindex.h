#pragma once
// The products of a run sorted by monoisotopic mass, and what is looked up in
// it: the candidates of observed peaks, the products no peak matched, and the
// products a spectrum cannot tell apart.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "ions.h"
#include "librarymasses.h"
#include "peaks.h"

namespace combicalc {

// A tolerance in parts per million of the theoretical m/z, or in u.
struct CTolerance {
  double value = 5;
  bool ppm = true;
  // Whether an observed m/z lies within the tolerance of a theoretical one.
  bool Accepts(double observed, double theoretical) const;
};

// The neutral masses whose ions may lie within the tolerance of mz, as low
// and high ends widened a little, so that the exact test (Accepts) decides at
// the edges.
std::pair<double, double> NeutralWindow(const CIon& ion, double mz, const CTolerance& tolerance);

// The products that can be made, sorted by monoisotopic mass (ties by row):
// 12 bytes per product and at most one more for the search slices.
class CMassIndex {
 public:
  // Weighs every product of masses; products that cannot be made are left out.
  explicit CMassIndex(const CLibraryMasses& masses);

  const CLibraryMasses& Masses() const { return m_library; }
  size_t Size() const { return m_masses.size(); }
  double MassAt(size_t i) const { return m_masses[i]; }
  int32_t RowAt(size_t i) const { return m_rows[i]; }
  // Products of the run that cannot be made and are not in the index.
  int32_t LeftOut() const { return m_library.RowCount() - static_cast<int32_t>(m_masses.size()); }
  // Bytes held by the index.
  size_t Bytes() const {
    return m_masses.capacity() * sizeof(double) + m_rows.capacity() * sizeof(int32_t) +
           m_sliceFirst.capacity() * sizeof(uint32_t);
  }

  // Position of the first product of mass at least mass.
  size_t LowerBound(double mass) const;

 private:
  const CLibraryMasses& m_library;
  std::vector<double> m_masses;
  std::vector<int32_t> m_rows;
  // The first position of each slice of the mass range: a search starts in
  // its slice instead of halving the whole index (at most one slice per four
  // products).
  std::vector<uint32_t> m_sliceFirst;
  double m_sliceLow = 0;
  double m_slicesPerUnit = 0;
};

// One candidate of a peak: a product whose ion lies within the tolerance.
struct CMatch {
  uint32_t peak = 0;  // position in the peak list
  uint32_t ion = 0;   // position in the ion list
  int32_t row = 0;
  double mz = 0;        // the ion's theoretical m/z
  double errorPpm = 0;  // (observed − theoretical) / theoretical × 10⁶
  // Filled by MatchPeakList: the candidates of the peak (over every ion), this
  // one's rank among them by |error|, then by isotope score (1 for the
  // nearest), and how well the peaks at its M+1 and M+2 agree with its
  // pattern (IsotopeScore; below 0 when the peak list has no intensities).
  uint32_t candidates = 0;
  uint32_t rank = 0;
  float isotopeScore = -1;
  // 0 for the product of row; otherwise a side product of it (a change of
  // CSideProducts, which row is the parent of).
  uint32_t side = 0;
};

// Every product of the index within the tolerance of every peak, for every ion,
// appended to matches ordered by peak, then by ion, then by m/z to the
// microunit, then by row.
void MatchPeaks(const CMassIndex& index, std::span<const CPeak> peaks, std::span<const CIon* const> ions,
                const CTolerance& tolerance, std::vector<CMatch>& matches);

// The candidates of one m/z (a peak at position 0).
std::vector<CMatch> FindCandidates(const CMassIndex& index, double mz, std::span<const CIon* const> ions,
                                   const CTolerance& tolerance);

// The positions of the peaks with no candidate among matches, in order.
std::vector<uint32_t> UnmatchedPeaks(size_t peakCount, std::span<const CMatch> matches);

// The rows of the index's products that no match names, in row order.
std::vector<int32_t> MissingRows(const CMassIndex& index, std::span<const CMatch> matches);

// What a run's products look like to a spectrum, as one ion at a tolerance.
struct CIsobarSummary {
  int64_t products = 0;          // products in the index
  int64_t distinctFormulas = 0;  // different element formulas among them
  int64_t sharingFormula = 0;    // products whose formula another product has too
  int64_t isomerGroups = 0;      // formulas of two or more products
  int64_t apart = 0;             // formulas with no other formula within the tolerance
  double largestSpan = 0;        // the widest span of a formula and its neighbours, in the tolerance's unit
};

// One formula of the index's products, and the other formulas its ion cannot
// be told from: those whose ions lie within the tolerance of its own ion's
// m/z. Neighbours are counted for each formula from its own m/z, never through
// a neighbour of a neighbour.
struct CIsobarFormula {
  uint32_t first = 0;     // its products: positions[first] to positions[first + products − 1], by row
  uint32_t products = 0;  // products of this formula
  double mz = 0;          // the ion's m/z (of its first product)
  uint32_t neighbours = 0;
  uint32_t nearest = 0;   // the formula (position in formulas) nearest in m/z, when neighbours > 0
  double nearestPpm = 0;  // (its m/z − this m/z) / this m/z × 10⁶
  double spanPpm = 0;     // (highest − lowest m/z of this formula and its neighbours) / this m/z × 10⁶
};

// Formulas are told apart by a 64-bit key of their counts (CountsKey).
struct CIsobars {
  CIsobarSummary summary;
  std::vector<uint32_t> positions;       // index positions, grouped by formula
  std::vector<CIsobarFormula> formulas;  // by m/z (equal m/z by first row)
  // The position in formulas of the formula of each index position.
  std::vector<uint32_t> formulaOf;
};
CIsobars FindIsobars(const CMassIndex& index, const CIon& ion, const CTolerance& tolerance);

}  // namespace combicalc
