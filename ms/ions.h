#pragma once
// Ions a product may be seen as in a mass spectrum, and their m/z.

#include <span>
#include <string_view>
#include <vector>

namespace combicalc {

// The rest mass of the electron, in u.
inline constexpr double kElectronMass = 0.000548579909;

// An ion of a neutral molecule M: M plus an adduct (a negative adduct is a loss),
// carrying charge (positive for cations, negative for anions) elementary charges.
struct CIon {
  std::string_view name;  // as chemists write it, UTF-8: "[M+H]+", "[M−H]−", "[M]+•"
  double adduct = 0;      // mass added to M, in u (negative for a loss)
  int charge = 1;

  // (M + adduct − charge·mₑ) / |charge|: for a cation the electrons lost are
  // taken off, for an anion the electrons gained are added.
  double Mz(double neutralMass) const;
  // The neutral mass whose ion has this m/z (the inverse of Mz).
  double NeutralMass(double mz) const;
};

// Every ion the program offers, in a fixed order (the order of lists and menus).
std::span<const CIon> AllIons();

// The ion written as name: its name, the name with ASCII '-' for '−' and without
// the radical dot, or the part inside the brackets ("M+H", "M-H", "M").
// Returns null for any other text.
const CIon* FindIon(std::string_view name);

// [M+H]+ and [M+Na]+, the ions used when none are chosen.
std::vector<const CIon*> DefaultIons();

}  // namespace combicalc
