/*
 * Judges whether formulas can belong to closed-shell molecules by counting atoms, without working
 * out structures. TallyFormula turns a formula into additive counts, AddTally sums the counts of
 * joined parts, and Judge reads a verdict from the totals. FindUnsoundProducts tallies each
 * prepared entry once and then walks the part combinations on those tallies, so product text is
 * made just for the first example. TellUnsoundProducts runs that search on a finished result and
 * shows one note.
 */
#include "closedshell.h"

#include <array>

#include "chem/expression.h"
#include "chem/isotopes.h"
#include "io/gbk.h"
#include "model/texts.h"
#include "texts.h"

namespace combicalc {
namespace {

// Positions in the element table (atomic number − 1).
constexpr int kH = 0, kLi = 2, kB = 4, kC = 5, kN = 6, kO = 7, kF = 8, kNa = 10, kSi = 13, kP = 14, kS = 15, kCl = 16,
              kK = 18, kBr = 34, kRb = 36, kI = 52, kCs = 54, kAt = 84, kFr = 86;

// Adds count atoms of the element at position to the tally; false for an
// element the rule does not know.
bool AddAtoms(CCompositionTally& t, int element, int64_t count, bool waterHydrogen) {
  switch (element) {
    case kH:
      t.oddValence += count;
      t.hydrogenExcess += count;
      if (waterHydrogen) t.hydrogen += count;
      return true;
    case kLi:
    case kNa:
    case kK:
    case kRb:
    case kCs:
    case kFr:
    case kF:
    case kCl:
    case kBr:
    case kI:
    case kAt:
      // Halogens and alkali metals count towards parity alone and leave the hydrogen limit as it
      // is: CH2Cl4 has excess 2 − 2 = 0 and odd valence 6.
      t.oddValence += count;
      return true;
    case kB:
    case kN:
      t.oddValence += count;
      t.hydrogenExcess -= 2 * count;
      return true;
    case kP:
      t.oddValence += count;
      t.hydrogenExcess -= 3 * count;
      return true;
    case kC:
    case kSi:
      t.hydrogenExcess -= 2 * count;
      return true;
    case kO:
      t.hydrogenExcess -= 2 * count;
      t.oxygen += count;
      return true;
    case kS:
      t.hydrogenExcess -= 4 * count;
      return true;
    default:
      // Nothing has been added at this point, so an unknown element leaves the counts as they were
      // and the caller marks the tally unjudged.
      return false;
  }
}

std::string ProductNumber(const std::array<const CPreparedEntry*, 3>& parts, int n) {
  std::string number;
  for (int p = 0; p < n; ++p) number += parts[static_cast<size_t>(p)]->number;
  return number;
}

}  // namespace

CCompositionTally TallyFormula(std::string_view formula) {
  CCompositionTally t;
  // Normalising rewrites its argument and puts back the counts of 1 that formulas leave out, so it
  // works on a copy.
  std::string text(formula);
  if (NormalizeExpression(text) != kStatusAllRight) {
    t.judged = false;
    return t;
  }
  const PairReading reading = ReadPairs(text);
  if (reading.tooLarge) t.judged = false;
  for (const Pair& p : reading.pairs) {
    int element = FindElement(p.symbol);
    const bool isotope = element < 0;
    if (isotope) {
      const std::optional<Nuclide> nuclide = FindNuclide(p.symbol);
      element = nuclide ? nuclide->element : -1;
    }
    // D, T and labelled hydrogen count as hydrogen but make no water.
    if (element < 0 || !AddAtoms(t, element, p.count, !isotope)) t.judged = false;
  }
  return t;
}

void AddTally(CCompositionTally& sum, const CCompositionTally& part) {
  // One unjudged part makes the whole product unjudged.
  sum.judged = sum.judged && part.judged;
  sum.oddValence += part.oddValence;
  sum.hydrogenExcess += part.hydrogenExcess;
  sum.hydrogen += part.hydrogen;
  sum.oxygen += part.oxygen;
}

Composition Judge(const CCompositionTally& tally) {
  if (!tally.judged) return Composition::NotJudged;
  // Tested before parity, so a formula failing both counts once, as too much hydrogen: CH5 has
  // excess 5 − 2 = 3 and odd valence 5.
  if (tally.hydrogenExcess > 2) return Composition::TooMuchHydrogen;
  if (tally.oddValence % 2 != 0) return Composition::OddElectron;
  return Composition::Sound;
}

CUnsoundProducts FindUnsoundProducts(const CCombinationResult& result) {
  CUnsoundProducts found;
  const int parts = result.Parts();
  const int64_t waters = parts - 1;
  std::array<const std::vector<CPreparedEntry>*, 3> lists{};
  std::array<std::vector<CCompositionTally>, 3> tallies;
  std::array<size_t, 3> sizes{1, 1, 1};
  for (int p = 0; p < parts; ++p) {
    const auto k = static_cast<size_t>(p);
    lists[k] = &result.Prepared(result.PartKinds()[k]);
    sizes[k] = lists[k]->size();
    for (const CPreparedEntry& e : *lists[k]) {
      tallies[k].push_back(TallyFormula(e.formula));
      if (Judge(tallies[k].back()) == Composition::TooMuchHydrogen) found.impossibleEntries.push_back(e.symbolForm);
    }
  }
  // A two-part run gets one empty tally as its third part, so the inner loop runs once and adds
  // nothing.
  if (parts < 3) tallies[2].assign(1, CCompositionTally{});

  int32_t row = 0;
  for (size_t a = 0; a < sizes[0]; ++a) {
    for (size_t b = 0; b < sizes[1]; ++b) {
      CCompositionTally ab = tallies[0][a];
      AddTally(ab, tallies[1][b]);
      for (size_t c = 0; c < sizes[2]; ++c) {
        // Counted before any skip, with the last part innermost, so the number matches the
        // result's own 1-based rows.
        ++row;
        CCompositionTally t = ab;
        AddTally(t, tallies[2][c]);
        // A product without the water to give cannot be made: the report says so.
        if (t.hydrogen < 2 * waters || t.oxygen < waters) continue;
        // Reached only with enough water: CH4 joined to CH4 has excess 4 but no oxygen to give, so
        // it is not counted.
        const Composition kind = Judge(t);
        if (kind == Composition::OddElectron) {
          ++found.oddElectron;
        } else if (kind == Composition::TooMuchHydrogen) {
          ++found.tooMuchHydrogen;
        } else {
          continue;
        }
        if (found.firstRow == 0) {
          found.firstRow = row;
          const std::array<const CPreparedEntry*, 3> entries = {&(*lists[0])[a], &(*lists[1])[b],
                                                                parts == 3 ? &(*lists[2])[c] : nullptr};
          if (result.Numbered()) found.firstNumber = ProductNumber(entries, parts);
          // Cut to the real parts, because the third pointer is null in a two-part run.
          std::vector<const CPreparedEntry*> made(entries.begin(), entries.begin() + parts);
          found.firstFormula = MakeProductLiteral(made, result.Quantity(), false).formula;
        }
      }
    }
  }
  return found;
}

void TellUnsoundProducts(const CCombinationResult& result, IDialogServices& services) {
  const CUnsoundProducts found = FindUnsoundProducts(result);
  // Both are tested because an entry with excess 4 joined to one with −4 can give a sound product,
  // yet the entry is still reported.
  if (found.firstRow == 0 && found.impossibleEntries.empty()) return;
  services.Message(runtext::UnsoundProductsMessage(found.oddElectron, found.tooMuchHydrogen, found.firstRow,
                                                   found.firstNumber, found.firstFormula, found.impossibleEntries),
                   TextGbk(modeltext::kCaptionNote), MessageIcon::Information);
}

}  // namespace combicalc
