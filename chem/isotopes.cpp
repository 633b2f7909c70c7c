/*
 * Isotope lookups over one flat table, in which element e owns the rows from kFirstIsotope[e] up
 * to kFirstIsotope[e + 1]. A symbol goes through FindNuclide to a mass, or through FindAtom to a
 * number that IsotopeAtomMass turns back into a table row. Hydrogen 2 and 3 take the D and T
 * constants on both paths, so the two ways of weighing a label agree.
 */
#include "isotopes.h"

#include <algorithm>

#include "chem/bodrisotopes.h"
#include "expression.h"
#include "tables.h"

namespace combicalc {

std::span<const Isotope> IsotopesOf(int element) {
  // The last entry of kFirstIsotope only closes the last element's rows, hence the - 1. The -1 of
  // a failed FindElement also ends here as an empty span.
  if (element < 0 || element >= static_cast<int>(bodr::kFirstIsotope.size()) - 1) return {};
  const auto first = static_cast<size_t>(bodr::kFirstIsotope[static_cast<size_t>(element)]);
  const auto end = static_cast<size_t>(bodr::kFirstIsotope[static_cast<size_t>(element) + 1]);
  return std::span<const Isotope>(bodr::kIsotopes).subspan(first, end - first);
}

const Isotope* FindIsotope(int element, int32_t massNumber) {
  const std::span<const Isotope> isotopes = IsotopesOf(element);
  const auto it = std::lower_bound(isotopes.begin(), isotopes.end(), massNumber,
                                   [](const Isotope& i, int32_t n) { return i.massNumber < n; });
  // lower_bound stops at the first mass number not below the one sought, which may be a heavier
  // isotope or the end.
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
  // For "[13C]" digits is 3, the loop gives 1 * 10 + 3 = 13, and the substring of length 5 - 1 - 3
  // = 1 is "C".
  const int element = FindElement(symbol.substr(digits, symbol.size() - 1 - digits));
  if (element == kHydrogen && (massNumber == 2 || massNumber == 3)) {
    return Nuclide{kHydrogen, massNumber, massNumber == 2 ? kDeuteriumMass : kTritiumMass};
  }
  const Isotope* isotope = FindIsotope(element, massNumber);
  if (!isotope) return std::nullopt;
  return Nuclide{element, massNumber, isotope->mass};
}

namespace {

constexpr int kFirstIsotopeAtom = kTritiumAtom + 1;

}  // namespace

int FindAtom(std::string_view symbol) {
  const int element = FindElement(symbol);
  if (element >= 0) return element;
  if (symbol == "D") return kDeuteriumAtom;
  if (symbol == "T") return kTritiumAtom;
  const std::optional<Nuclide> nuclide = FindNuclide(symbol);
  if (!nuclide) return -1;
  const Isotope* isotope = FindIsotope(nuclide->element, nuclide->massNumber);
  // FindIsotope points into kIsotopes itself, so the pointer difference is the row; row 0 becomes
  // atom 105. "[2H]" therefore has another number than "D", though both weigh the same.
  return kFirstIsotopeAtom + static_cast<int>(isotope - bodr::kIsotopes.data());
}

double IsotopeAtomMass(int atom) {
  if (atom == kDeuteriumAtom) return kDeuteriumMass;
  if (atom == kTritiumAtom) return kTritiumMass;
  const auto row = static_cast<int16_t>(atom - kFirstIsotopeAtom);
  // The element is the one whose rows hold this one; hydrogen's 2 and 3 are D and T.
  const bool hydrogen = row < bodr::kFirstIsotope[1];
  const Isotope& isotope = bodr::kIsotopes[static_cast<size_t>(row)];
  if (hydrogen && isotope.massNumber == 2) return kDeuteriumMass;
  if (hydrogen && isotope.massNumber == 3) return kTritiumMass;
  return isotope.mass;
}

std::string_view IsotopeTableSource() { return bodr::kIsotopeSource; }
std::string_view IsotopeTableVersion() { return bodr::kIsotopeVersion; }

}  // namespace combicalc
