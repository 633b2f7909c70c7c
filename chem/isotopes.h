#pragma once
// The isotopes of the elements: mass numbers, exact masses and natural
// abundances from the Blue Obelisk Data Repository (isotopes.xml of the Debian
// package bodr, turned into a table when the program is built). Read-only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tables.h"

namespace combicalc {

struct Isotope {
  int32_t massNumber;
  double mass;       // exact mass in u, on the carbon-12 scale
  double abundance;  // natural abundance: the fraction of the element's atoms,
                     // 0 to 1; 0 for an isotope not found in nature
};

// The known isotopes of the element at position 0-102 of the element table
// (atomic number minus one), by ascending mass number. The abundances of an
// element with stable isotopes add up to 1 (to the data's rounding); an element
// without any (Tc, Pm, Po and the heavier ones but Th, Pa and U) has them all 0.
// Empty for a position outside 0-102.
std::span<const Isotope> IsotopesOf(int element);

// The isotope of the element at position 0-102 with this mass number, or
// nullptr when the data know none.
const Isotope* FindIsotope(int element, int32_t massNumber);

// Deuterium and tritium, written D and T in a formula.
inline constexpr double kDeuteriumMass = 2.01410177812;
inline constexpr double kTritiumMass = 3.0160492779;

// A symbol of a formula that names one isotope rather than an element.
struct Nuclide {
  int element;         // position 0-102 in the element table
  int32_t massNumber;  // 2 for D, 3 for T
  double mass;         // exact mass in u: the value of the symbol in both columns
};

// D, T, or an isotope label (see LabelLength) of an isotope the data know, its
// mass number written without a leading 0: [13C], [15N], [2H]. [2H] and [3H] weigh as D and T. Nothing for any other
// text.
std::optional<Nuclide> FindNuclide(std::string_view symbol);

// The symbols of a formula as numbers, for tables of counts ("atoms"): the
// elements at their positions 0-102 in the element table, then D, T, then
// the isotopes of the table in its order (every label of a known isotope).
inline constexpr int kDeuteriumAtom = kElementCount;
inline constexpr int kTritiumAtom = kElementCount + 1;

// The atom of an element symbol, D, T or the label of a known isotope ([13C]);
// -1 for any other text.
int FindAtom(std::string_view symbol);

// The exact mass of an atom from kDeuteriumAtom on (D, T, a label; [2H] and
// [3H] weigh as D and T). atom must be one that FindAtom gives.
double IsotopeAtomMass(int atom);

// Where the isotope table comes from: the data file, and "bodr " followed by the
// package version it was built from.
std::string_view IsotopeTableSource();
std::string_view IsotopeTableVersion();

}  // namespace combicalc
