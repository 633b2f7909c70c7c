/*
 * Runs a text through reading, expansion, for products the removal of water, and weighing, and
 * stops at the first step that fails. The steps rewrite one string in place, so each form to be
 * kept is copied out before the next step changes it.
 */
#include "prepare.h"

#include "expression.h"
#include "formula.h"

namespace combicalc {
namespace {

// Whether the element formula (each symbol once) holds at least 2n hydrogens and n oxygens.
bool HoldsWater(std::string_view elementFormula, int32_t n) {
  // The totals and 2n are 64-bit because 2n can pass the 32-bit range. Only plain "H" and "O"
  // count, the same pairs RemoveWater takes from; D and labels do not help.
  int64_t hydrogen = 0, oxygen = 0;
  PairReading reading;
  ReadPairs(elementFormula, reading, false);
  for (const Pair& p : reading.pairs) {
    if (p.symbol == "H") hydrogen += p.count;
    if (p.symbol == "O") oxygen += p.count;
  }
  return hydrogen >= 2 * static_cast<int64_t>(n) && oxygen >= n;
}

}  // namespace

PreparedReading PrepareEntry(std::string_view entry, ResultQuantity quantity) {
  PreparedReading r;
  EntryText read = ReadEntryText(entry);
  if (read.status == kStatusBrackets) {
    r.outcome = EntryOutcome::Brackets;
    return r;
  }
  if (read.status == kStatusTooLarge) {
    r.outcome = EntryOutcome::TooLarge;
    return r;
  }
  if (read.unread) {
    r.outcome = read.badSymbol ? EntryOutcome::BadSymbol : EntryOutcome::Unread;
    r.symbol.assign(*read.unread);
    return r;
  }
  std::string& text = read.normalized;
  auto symbolForm = ExpandSymbols(text);
  if (!symbolForm) {
    r.outcome = EntryOutcome::TooLarge;
    return r;
  }
  r.symbolForm = std::move(*symbolForm);
  // Copied now because a successful WeighFormula replaces text with the canonical form, without
  // the written "1". If weighing fails, both forms stay filled in while formula stays empty.
  r.elementFormula = text;
  const double value = WeighFormula(text, quantity, r.symbol);
  if (value == kBadSymbolValue) {
    r.outcome = EntryOutcome::BadSymbol;
  } else if (value == kTooLargeValue) {
    r.outcome = EntryOutcome::TooLarge;
  } else {
    r.formula = std::move(text);
    r.value = value;
  }
  return r;
}

PreparedReading PrepareProduct(std::string_view joinedFormulas, ResultQuantity quantity, int32_t waters) {
  PreparedReading r;
  std::string text(joinedFormulas);
  const std::string_view status = NormalizeExpression(text);
  if (status != kStatusAllRight) {
    r.outcome = status == kStatusBrackets ? EntryOutcome::Brackets : EntryOutcome::TooLarge;
    r.formula = std::move(text);
    return r;
  }
  auto symbolForm = ExpandSymbols(text);
  if (!symbolForm) {
    r.outcome = EntryOutcome::TooLarge;
    r.formula = std::move(text);
    return r;
  }
  r.symbolForm = std::move(*symbolForm);
  r.elementFormula = text;
  // Asked before RemoveWater changes the counts. The result alone would not tell: one water off
  // "C1H4" leaves "C1H2", with no negative count to show that oxygen was missing.
  const bool possible = HoldsWater(text, waters);
  if (!RemoveWater(text, waters)) {
    r.outcome = EntryOutcome::TooLarge;
  } else if (!possible) {
    r.outcome = EntryOutcome::Impossible;
  } else {
    const double value = WeighFormula(text, quantity, r.symbol);
    if (value == kBadSymbolValue) {
      r.outcome = EntryOutcome::BadSymbol;
    } else if (value == kTooLargeValue) {
      r.outcome = EntryOutcome::TooLarge;
    } else {
      r.value = value;
    }
  }
  // Unlike PrepareEntry, a product hands back its text on failure too, as the last completed step
  // left it.
  r.formula = std::move(text);
  return r;
}

}  // namespace combicalc
