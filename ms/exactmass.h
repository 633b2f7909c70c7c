#pragma once
// The "current" element table beside the program's own: the standard atomic
// weight and the mass of the most abundant isotope of every element, from the
// Blue Obelisk Data Repository (turned into a table when the program is built),
// and weighing in double precision with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chem/tables.h"

namespace combicalc {

// Which element table gives the values of a report: the program's own
// (classic, the default) or the current reference data.
enum class MassTable { Classic, Current };

// Reads "classic" or "current"; nothing for any other text.
std::optional<MassTable> ParseMassTable(std::string_view name);

// The value of the element at position 0-102 of the program's table (ordered
// by atomic number) in the current table: the standard atomic weight for
// ResultQuantity::Weight, the mass of the most abundant isotope otherwise. For
// an isotope atom (D, T, a label; FindAtom) its exact mass for both.
double CurrentElementValue(int position, ResultQuantity quantity);

// The symbol the reference data gives the element at a position (Ac and Lr
// where the program writes Aa and Lw).
std::string_view CurrentElementSymbol(int position);

// Where the current table comes from: the data file and its package version.
std::string_view CurrentTableSource();
std::string_view CurrentTableVersion();

// Element counts as (position, count) pairs; a position from kDeuteriumAtom on
// is an isotope atom (FindAtom).
using ElementCounts = std::vector<std::pair<uint16_t, int64_t>>;

// Sum of count x value over the pairs in double precision, with the current table.
double WeighCountsExact(const ElementCounts& counts, ResultQuantity quantity);

// Reads an element formula (symbol, then its count or none for 1: "C8H10N4O2";
// D, T and isotope labels such as [13C] are symbols too) into counts, in the
// order of the text; a symbol written twice adds up. Returns false when the
// text holds anything else: a symbol that is not an element or an isotope, a
// lower-case start, a negative count or a count beyond 32 bits.
[[nodiscard]] bool ReadElementFormula(std::string_view formula, ElementCounts& counts);

// The counts written in Hill order: carbon, hydrogen, then the other elements
// by symbol (with no carbon, every element by symbol); an isotope atom follows
// its element (D and T after H, [13C] after C); a count of 1 is left out and a
// zero count is skipped: "C6H13N3O2".
std::string HillFormula(const ElementCounts& counts);

// The formula weighed with the current table in double precision; nothing when
// ReadElementFormula refuses it.
std::optional<double> WeighFormulaExact(std::string_view formula, ResultQuantity quantity);

}  // namespace combicalc
