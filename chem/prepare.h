#pragma once
// The preparation of one entry and of one combined product, from the text to a
// typed outcome: the one place that reads the status texts and error values of
// NormalizeExpression, ExpandSymbols and WeighFormula.

#include <cstdint>
#include <string>
#include <string_view>

#include "tables.h"

namespace combicalc {

enum class EntryOutcome {
  Weighed,     // read whole and weighed
  Brackets,    // "(" and ")" do not match
  BadSymbol,   // a symbol in none of the tables, or an explicit count of 0
  Unread,      // part of the text cannot be read
  TooLarge,    // a count or the text beyond the engine's limits
  Impossible,  // a product whose hydrogen or oxygen would fall below zero
};

struct PreparedReading {
  EntryOutcome outcome = EntryOutcome::Weighed;
  std::string symbolForm;      // ExpandSymbols' result
  std::string elementFormula;  // the text after ExpandSymbols ("1" written)
  std::string formula;         // the canonical formula when weighed; for an
                               // impossible product the text after the water left
  std::string symbol;          // BadSymbol and Unread: the first text not read, as typed
  double value = 0;            // when weighed

  bool Weighed() const { return outcome == EntryOutcome::Weighed; }
  // Unread is told to the user as a bad symbol, with the text left out as the symbol.
  bool NamesASymbol() const { return outcome == EntryOutcome::BadSymbol || outcome == EntryOutcome::Unread; }
};

// Reads one entry as the run does: the strict reading of ReadEntryText
// (brackets, size, the whole text or refused, naming the first text not read
// as typed), ExpandSymbols, WeighFormula. entry is the text as the list holds
// it, already trimmed.
PreparedReading PrepareEntry(std::string_view entry, ResultQuantity quantity);

// Makes a product from the joined formulas of its parts: NormalizeExpression,
// ExpandSymbols, then `waters` waters off and WeighFormula. The product is
// Impossible when its hydrogen total would fall below 2 x waters or its oxygen
// total below waters (an absent element counts 0); then nothing is weighed and
// formula holds the text with the water taken off as far as it goes (RemoveWater).
PreparedReading PrepareProduct(std::string_view joinedFormulas, ResultQuantity quantity, int32_t waters);

}  // namespace combicalc
