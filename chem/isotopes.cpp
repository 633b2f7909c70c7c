#include "isotopes.h"

#include <algorithm>

#include "chem/bodrisotopes.h"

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

std::string_view IsotopeTableSource() { return bodr::kIsotopeSource; }
std::string_view IsotopeTableVersion() { return bodr::kIsotopeVersion; }

}  // namespace combicalc
