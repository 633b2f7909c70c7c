#include "exactmass.h"

#include <charconv>
#include <limits>

#include "chem/expression.h"
#include "chem/isotopes.h"
#include "io/gbk.h"
#include "ms/bodrelements.h"

namespace combicalc {

static_assert(bodr::kElements.size() == kElementCount, "one current value per element of the program's table");

std::optional<MassTable> ParseMassTable(std::string_view name) {
  if (name == "classic") return MassTable::Classic;
  if (name == "current") return MassTable::Current;
  return std::nullopt;
}

double CurrentElementValue(int position, ResultQuantity quantity) {
  if (position >= kDeuteriumAtom) return IsotopeAtomMass(position);
  const bodr::Element& e = bodr::kElements[static_cast<size_t>(position)];
  return quantity == ResultQuantity::Weight ? e.weight : e.mass;
}

std::string_view CurrentElementSymbol(int position) { return bodr::kElements[static_cast<size_t>(position)].symbol; }

std::string_view CurrentTableSource() { return bodr::kSource; }
std::string_view CurrentTableVersion() { return bodr::kVersion; }

double WeighCountsExact(const ElementCounts& counts, ResultQuantity quantity) {
  double sum = 0;
  for (const auto& [element, n] : counts) sum += static_cast<double>(n) * CurrentElementValue(element, quantity);
  return sum;
}

bool ReadElementFormula(std::string_view formula, ElementCounts& counts) {
  counts.clear();
  size_t i = 0;
  while (i < formula.size()) {
    const size_t start = i;
    if (const size_t label = LabelLength(formula.substr(i))) {
      i += label;
    } else {
      if (!IsAsciiUpper(static_cast<unsigned char>(formula[i]))) return false;
      ++i;
      while (i < formula.size() && formula[i] >= 'a' && formula[i] <= 'z') ++i;
    }
    const int element = FindAtom(formula.substr(start, i - start));
    if (element < 0) return false;
    int64_t n = 1;
    const size_t digits = i;
    while (i < formula.size() && IsAsciiDigit(static_cast<unsigned char>(formula[i]))) ++i;
    if (i > digits) {
      const auto r = std::from_chars(formula.data() + digits, formula.data() + i, n);
      if (r.ec != std::errc() || n > std::numeric_limits<int32_t>::max()) return false;
    }
    bool added = false;
    for (auto& [e, total] : counts) {
      if (e == element) {
        total += n;
        added = true;
      }
    }
    if (!added) counts.emplace_back(static_cast<uint16_t>(element), n);
  }
  return true;
}

std::optional<double> WeighFormulaExact(std::string_view formula, ResultQuantity quantity) {
  ElementCounts counts;
  if (!ReadElementFormula(formula, counts)) return std::nullopt;
  return WeighCountsExact(counts, quantity);
}

}  // namespace combicalc
