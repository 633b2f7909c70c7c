#pragma once
// Weighing a normalised expression: expansion of amino-acid and group symbols
// with the peptide water rule, weight or mass in single precision, and the
// removal of water from a combined molecule.

#include <cstdint>
#include <optional>
#include <string>

#include "tables.h"

namespace combicalc {

// WeighFormula's value for a symbol that is not in the element table. A
// successful weighing never returns this double: its results are floats.
inline constexpr double kBadSymbolValue = 0.002;
// WeighFormula's value for a count beyond the 32-bit signed range.
inline constexpr double kTooLargeValue = -1.0;

// Expands amino-acid and group symbols into element counts and applies the
// peptide water rule: with r amino acids (counted with their counts), r - 1
// waters leave, one more when the text begins with an element or group symbol
// and one more when it ends with one; a lone hydrogen or oxygen entry is
// corrected too. On return text holds the element formula (every non-zero total,
// "1" written); the result is the symbol form (the pairs merged by symbol, as
// written, count 1 left out).
// Returns nothing, leaving text unchanged, when a count, a multiplied-out count
// or a total leaves the 32-bit signed range.
std::optional<std::string> ExpandSymbols(std::string& text);

// Sums count x value over the pairs of text, each product and each partial sum
// rounded to single precision, with the weight or the mass column. On success
// text becomes the canonical formula (count 1 left out) and the sum is returned.
// Returns kBadSymbolValue, with the first symbol that is not in the element
// table in badSymbol and text unchanged; returns kTooLargeValue, text unchanged,
// when a count leaves the 32-bit signed range.
double WeighFormula(std::string& text, ResultQuantity quantity, std::string& badSymbol);

// Takes n waters off: every "H" pair loses 2n, every "O" pair loses n, and pairs
// of count 0 vanish. text holds the result ("1" written, negative counts with
// their sign); the return value is a copy of it. Returns nothing, text unchanged,
// when a count leaves the 32-bit signed range.
std::optional<std::string> RemoveWater(std::string& text, int32_t n);

}  // namespace combicalc
