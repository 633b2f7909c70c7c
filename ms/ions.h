#pragma once
// Ions a product may be seen as in a mass spectrum, and their m/z.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace combicalc {

// The rest mass of the electron, in u.
inline constexpr double kElectronMass = 0.000548579909;

// An ion of molecules neutral molecules M: molecules·M plus an adduct (a
// negative adduct is a loss), carrying charge (positive for cations, negative
// for anions) elementary charges.
struct CIon {
  std::string name;   // as chemists write it, UTF-8: "[M+H]+", "[M−H]−", "[M]+•", "[2M+ACN+H]+"
  double adduct = 0;  // mass added to molecules·M, in u (negative for a loss)
  int charge = 1;     // never 0
  int molecules = 1;  // k of [kM+...]
  std::string ascii;  // the name in files and on the command line: "[M-H]-", "[M]+"

  // (k·M + adduct − charge·mₑ) / |charge|: for a cation the electrons lost are
  // taken off, for an anion the electrons gained are added.
  double Mz(double neutralMass) const;
  // The neutral mass whose ion has this m/z (the inverse of Mz).
  double NeutralMass(double mz) const;
};

// Every named ion the program offers, in a fixed order (the order of lists and menus).
std::span<const CIon> AllIons();

// The named ions of one polarity (charge above zero for positive), in the order of AllIons.
std::vector<const CIon*> IonsOfPolarity(bool positive);

// Why a notation is not an ion.
enum class IonProblem {
  None,
  Empty,        // nothing written
  TooLong,      // longer than kMaxIonText
  NoM,          // no M (with its count: "M", "2M") where the notation starts
  BadCount,     // a count of M, of a part or of the charge is 0 or above its limit
  BadCharge,    // "]" not followed by a charge: "]+", "]2-"
  NoCharge,     // without brackets, the charged parts add up to no charge
  EmptyPart,    // a sign with nothing after it: "M+", "M+-H"
  UnknownPart,  // a part that is neither a formula nor a listed abbreviation
};

struct CIonError {
  IonProblem problem = IonProblem::None;
  std::string part;  // the text at fault (UnknownPart, BadCount, EmptyPart)
};

inline constexpr size_t kMaxIonText = 120;
inline constexpr int kMaxIonMolecules = 99;
inline constexpr int kMaxIonCharge = 99;
inline constexpr int kMaxIonPartCount = 999;

// A group an adduct may name by its abbreviation, with its formula.
struct CIonAbbreviation {
  std::string_view abbreviation;
  std::string_view formula;
  std::string_view meaning;
};
std::span<const CIonAbbreviation> IonAbbreviations();

// Reads an ion written as [kM+X-Y]z± ("[2M+H]+", "[M+H+Na]2+", "[M-2H]2-",
// "[M+ACN+H]+"): k molecules (1 when left out), then parts added (+) or taken
// off (-), each an optional count and an element formula (brackets, D, T and
// isotope labels as the engine reads them) or a listed abbreviation, then the
// charge. "−" (U+2212) reads as '-'; a radical dot ("•" or ".") after the
// charge is allowed. Without the brackets ("M+H", "2M+Na", "M+FA-H") the charge
// is what the charged parts add up to: H, Li, Na, K, Rb, Cs, Ag, NH4 one positive
// charge each, F, Cl, Br, I, HCOO, CH3COO one negative charge each (a part
// taken off counts the other way); "M" alone is [M]+•.
// The masses are the current table's monoisotopic ones. A notation that
// writes a named ion gives that ion, with its name.
std::optional<CIon> ReadIon(std::string_view text, CIonError* error = nullptr);

// The ion written as text (see ReadIon), or the named ion of that name (also
// with ASCII '-' for '−' and without the radical dot, or the part inside the
// brackets). Returns null for any other text. The ion lives as long as the
// program: the same notation gives the same pointer.
const CIon* FindIon(std::string_view text);

// [M+H]+ and [M+Na]+, the ions used when none are chosen.
std::vector<const CIon*> DefaultIons();

// Two ions of opposite polarity among ions, the first positive or negative one
// and the first of the other sign; nothing when all share one polarity.
std::optional<std::pair<const CIon*, const CIon*>> MixedPolarity(std::span<const CIon* const> ions);

}  // namespace combicalc
