#pragma once
// Isotope patterns: the peaks an ion shows beside its monoisotopic one, from
// the isotope masses and natural abundances of the isotope table.

#include <climits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "exactmass.h"
#include "ions.h"

namespace combicalc {

// What an ion is made of: multiples copies of M and the added counts (a loss
// counts negative).
struct CIonComposition {
  int multiples = 1;
  ElementCounts added;
};

// The composition an ion's name writes: "[M+H]+", "[M−H2O+H]+", "[2M+Na]+",
// "[M+2Na-H]+", "[M+ACN+H]+" (ACN, FA, MeOH, TFA, DMSO as their formulas).
// Nothing when a part of the name is not a formula.
std::optional<CIonComposition> IonComposition(const CIon& ion);

// One peak of a pattern.
struct CIsotopePeak {
  int shift = 0;        // nominal shift from the monoisotopic ion: 0 for M, 1 for M+1, −2 for M−2
  double mz = 0;        // the intensity-weighted mean m/z of the ion's isotopologues of this shift
  double relative = 0;  // intensity relative to the monoisotopic peak (1 for M)
};

inline constexpr int kNoShiftLimit = INT_MAX;

// Computes patterns; remembers the distribution of every element count it
// met, so that the patterns of a library's products cost little.
class CIsotopeCalculator {
 public:
  // The pattern of the ion of a molecule with these counts (the monoisotopic
  // ion made of the most abundant isotope of every element, which is the
  // current table's mass). The molecule's atoms and the adduct's other than
  // hydrogen bring their isotopes; hydrogen gained or lost as charge is ¹H,
  // so that [M+H]+ and [M−H]− show the molecule's own pattern. A peak for
  // every nominal shift whose intensity is
  // at least minimum times the largest one's, by shift, and always the
  // monoisotopic one. Shifts above maxShift are left out. Isotope atoms (D,
  // [13C]) count as their one isotope. Only the monoisotopic peak when the ion
  // takes away more of an element than the molecule holds, or its name is not
  // a composition (IonComposition).
  std::vector<CIsotopePeak> Pattern(const ElementCounts& neutral, const CIon& ion, double minimum = 1e-4,
                                    int maxShift = kNoShiftLimit);

  // The distribution of shifts of counts atoms; public for the tests.
  struct Distribution {
    int low = 0;                  // the shift of the first entry
    std::vector<double> p;        // probability of each shift
    std::vector<double> massSum;  // probability × mean mass above the monoisotopic
  };

 private:
  const Distribution& Of(int atom, int64_t count, int maxShift);

  std::unordered_map<uint64_t, Distribution> m_cache;
};

// The pattern with a calculator of its own.
std::vector<CIsotopePeak> IsotopePattern(const ElementCounts& neutral, const CIon& ion, double minimum = 1e-4);

}  // namespace combicalc
