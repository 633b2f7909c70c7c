#include "isotopes.h"

#include <algorithm>

#include "chem/bodrisotopes.h"
#include "expression.h"
#include "tables.h"

namespace combicalc {

std::span<const Isotope> IsotopesOf(int element) {
  if (element < 0 || element >= static_cast<int>(bodr::kFirstIsotope.size()) - 1) return {};
  const auto first = static_cast<size_t>(bodr::kFirstIsotope[static_cast<size_t>(element)]);
  const auto end = static_cast<size_t>(bodr::kFirstIsotope[static_cast<size_t>(element) + 1]);
  return std::span<const Isotope>(bodr::kIsotopes).subspan(first, end - first);
}

const Isotope* FindIsotope(int element, int32_t massNumber) {
  const std::span<const Isotope> isotopes = IsotopesOf(element);
  const auto it = std::lower_bound(isotopes.begin(), isotopes.end(), massNumber,
                                   [](const Isotope& i, int32_t n) { return i.massNumber < n; });
  return it != isotopes.end() && it->massNumber == massNumber ? &*it : nullptr;
}

std::optional<Nuclide> FindNuclide(std::string_view symbol) {
  constexpr int kHydrogen = 0;
  if (symbol == "D") return Nuclide{kHydrogen, 2, kDeuteriumMass};
  if (symbol == "T") return Nuclide{kHydrogen, 3, kTritiumMass};
  if (symbol.size() < 4 || LabelLength(symbol) != symbol.size() || symbol[1] == '0') return std::nullopt;
  const size_t digits = symbol.find_first_not_of("0123456789", 1);
  if (digits > 4) return std::nullopt;  // no mass number has more than three digits
  int32_t massNumber = 0;
  for (size_t i = 1; i < digits; ++i) massNumber = massNumber * 10 + (symbol[i] - '0');
  const int element = FindElement(symbol.substr(digits, symbol.size() - 1 - digits));
  if (element == kHydrogen && (massNumber == 2 || massNumber == 3)) {
    return Nuclide{kHydrogen, massNumber, massNumber == 2 ? kDeuteriumMass : kTritiumMass};
  }
  const Isotope* isotope = FindIsotope(element, massNumber);
  if (!isotope) return std::nullopt;
  return Nuclide{element, massNumber, isotope->mass};
}

std::string_view IsotopeTableSource() { return bodr::kIsotopeSource; }
std::string_view IsotopeTableVersion() { return bodr::kIsotopeVersion; }

}  // namespace combicalc
