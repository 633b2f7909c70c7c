#pragma once
// Products whose formula no closed-shell molecule can have, told after a run:
// an odd number of electrons (a lost or extra hydrogen, as a group symbol
// joined to a molecule gives), or more hydrogen than the other atoms can carry
// (a typed 0 for O: C2H502N). Only formulas made of elements whose valences
// the rule knows are judged: C, H, N, O, S, P, Si, B, the halogens and the
// alkali metals (D, T and isotope labels as their element).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "combination.h"

namespace combicalc {

// What the rule counts of one formula. Taking waters off changes neither
// oddValence's parity nor hydrogenExcess, so a product's tally is the sum of
// its parts'.
struct CCompositionTally {
  bool judged = true;          // made only of the elements the rule knows
  int64_t oddValence = 0;      // atoms of odd valence: H, D, T, B, N, P, halogens, alkali metals
  int64_t hydrogenExcess = 0;  // H + D + T − 2(C + Si + N + B + O) − 3P − 4S
  int64_t hydrogen = 0;        // H alone (the water's), for whether the product can be made
  int64_t oxygen = 0;
};

// The tally of a formula as the engine writes it (GBK; "C4H7O3N", "D2O",
// "[13C]H4"); not judged when it cannot be read.
CCompositionTally TallyFormula(std::string_view formula);
// Adds a part's tally to a product's.
void AddTally(CCompositionTally& sum, const CCompositionTally& part);

enum class Composition {
  Sound,
  NotJudged,        // an element the rule does not know
  OddElectron,      // the odd-valence atoms add up to an odd number
  TooMuchHydrogen,  // hydrogenExcess above 2: more than an open chain of the other atoms
                    // carries, with every oxygen allowed a water of its own (hydrates) and
                    // N, B four bonds, P five, S six (salts)
};
Composition Judge(const CCompositionTally& tally);

// The unsound products of a run that can be made, and the entries whose own
// composition no molecule has.
struct CUnsoundProducts {
  int64_t oddElectron = 0;
  int64_t tooMuchHydrogen = 0;
  int32_t firstRow = 0;                        // the first unsound product, 0 for none
  std::string firstNumber;                     // its number (GBK), empty in an unnumbered run
  std::string firstFormula;                    // its formula (GBK)
  std::vector<std::string> impossibleEntries;  // as written (symbol form, GBK), in list order
};
CUnsoundProducts FindUnsoundProducts(const CCombinationResult& result);

// After a run with unsound products or entries: a note (caption 提示,
// information icon) with the count, the first example and a hint on end
// groups. Nothing otherwise.
void TellUnsoundProducts(const CCombinationResult& result, IDialogServices& services);

}  // namespace combicalc
