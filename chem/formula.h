#pragma once
// Weighing a normalised expression: expansion of amino-acid and group symbols
// with the peptide water rule, weight or mass in single precision, and the
// removal of water from a combined molecule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// rounded to single precision, with the weight or the mass column; D, T and
// isotope labels (FindNuclide) weigh their exact mass in both. On success text
// becomes the canonical formula (count 1 left out) and the sum is returned.
// Returns kBadSymbolValue, with the first symbol that is neither in the element
// table nor an isotope in badSymbol and text unchanged; returns kTooLargeValue, text unchanged,
// when a count leaves the 32-bit signed range.
double WeighFormula(std::string& text, ResultQuantity quantity, std::string& badSymbol);

// Takes n waters off: every "H" pair loses 2n, every "O" pair loses n, and pairs
// of count 0 vanish. text holds the result ("1" written, negative counts with
// their sign); the return value is a copy of it. Returns nothing, text unchanged,
// when a count leaves the 32-bit signed range.
std::optional<std::string> RemoveWater(std::string& text, int32_t n);

// The formula in Hill order: with carbon, C first, then H, then the other
// elements in alphabetical order of their symbols; without carbon, all in
// alphabetical order. D, T and the labels of an element ([2H], [13C]) come right
// after the element's own symbol (D and T after H, labels by mass number) and
// count as that element: [13C]O2 holds carbon. A symbol written twice adds up,
// counts of 0 vanish, and a count of 1 is left out. formula is a formula as the
// engine writes one: symbols (elements, D, T, labels), each followed by its count
// or by none for 1 ("C5H10O3N2", "C6H12O6", "D2O", "[13C]6H12O6").
// Returns nothing when formula holds anything else: a symbol that is neither an
// element nor an isotope the data know, a sign, a count beyond 32 bits.
std::optional<std::string> HillFormula(std::string_view formula);

}  // namespace combicalc
