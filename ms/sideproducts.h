#pragma once
// What a combinatorial synthesis makes besides its products: the partial
// combinations of a product with one part missing (a coupling that failed),
// and products that gained or lost a group (a protecting group left on, an
// oxidation, a water lost). Each side product belongs to the product it was
// meant to be, its parent.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exactmass.h"
#include "massindex.h"

namespace combicalc {

// A formula added to every product, or taken off it.
struct CShift {
  std::string name;      // as the change column writes it after the sign: "Boc", "H2O"
  ElementCounts counts;  // the formula, sorted by element position, no zero counts
  int sign = 1;          // +1 added, -1 taken off
  double mass = 0;       // sign × the formula's monoisotopic mass
};

// The shifts a chemist meets most, by name: Boc, Fmoc, tBu, Trt (protecting
// groups left on), Ox (an oxygen gained) and -H2O (a water lost).
struct CCommonShift {
  std::string_view spec;  // as --shift takes it: "Boc", "-H2O"
  std::string_view formula;
  int sign;
};
std::span<const CCommonShift> CommonShifts();

// Why a --shift text is no shift.
enum class ShiftProblem {
  None,
  Empty,        // nothing written
  UnknownName,  // a name alone that is none of CommonShifts
  BadName,      // a name that is not a letter followed by letters, digits or _ (at most 32)
  BadFormula,   // a formula the engine cannot read as elements: part
  NoFormula,    // a formula of nothing (every count 0)
};

struct CShiftError {
  ShiftProblem problem = ShiftProblem::None;
  std::string part;  // the name or formula at fault
};

// Reads a shift as --shift takes it: "NAME=FORMULA" (added), "NAME=-FORMULA"
// (taken off), "-FORMULA" or "+FORMULA" (named by the formula), or one of
// CommonShifts' names ("Boc", "-H2O"). The formula is an element formula as
// ion parts are (brackets, D, T and isotope labels as the engine reads them),
// weighed with the current table's monoisotopic masses.
std::optional<CShift> ReadShift(std::string_view text, CShiftError* error = nullptr);

// One kind of side product: part `part` missing, or shift `shift` applied.
struct CSideChange {
  bool deletion = false;
  int part = 0;        // deletion: the missing part (0 for the first)
  uint32_t shift = 0;  // otherwise: position in Shifts()
};

// The side products of a run's products. A side product is a (parent row,
// change) pair; change 0 is the parent itself, changes 1 to ChangeCount() the
// kinds of side product (Change): the deletions of each part in part order,
// then the shifts in their order. index must outlive this object.
class CSideProducts {
 public:
  CSideProducts(const CMassIndex& index, bool deletions, std::vector<CShift> shifts);

  const CLibraryMasses& Library() const { return m_library; }
  uint32_t ChangeCount() const { return static_cast<uint32_t>(m_changes.size()); }
  const CSideChange& Change(uint32_t change) const { return m_changes[change - 1]; }
  const std::vector<CShift>& Shifts() const { return m_shifts; }

  // The side product's element counts (Counts of the library for change 0),
  // or nothing when it cannot be made: its water cannot come off, or a formula
  // taken off is more than the product holds.
  std::optional<ElementCounts> Counts(int32_t row, uint32_t change) const;
  // CountsKeyOf its counts, for one that can be made (without making them).
  uint64_t CountsKey(int32_t row, uint32_t change) const;
  // Its monoisotopic mass; nothing as for Counts.
  std::optional<double> Mass(int32_t row, uint32_t change) const;
  // Its formula in Hill order.
  std::string HillFormula(int32_t row, uint32_t change) const;
  // Its number, as the run numbers products: the parent's number with a shift,
  // the other parts' numbers joined without a part (GBK).
  std::string ProductNumber(int32_t row, uint32_t change) const;
  // The text of one of its parts as the report shows it; empty for the part
  // a deletion leaves out.
  std::string_view PartText(int32_t row, uint32_t change, int part) const;
  // What was changed (GBK): "-" and the missing part's text, or the sign and
  // the shift's name ("+Boc", "-H2O"); empty for change 0.
  std::string ChangeText(int32_t row, uint32_t change) const;

  // Every side product whose ion lies within the tolerance of mz, for every
  // ion, appended to out as matches of peak with side set: by ion, then by
  // m/z to the microunit, then by parent row, then by change. A partial
  // combination is the side product of every product of the run that holds its
  // parts and can be made: each of them is a parent.
  void AppendCandidates(uint32_t peak, double mz, std::span<const CIon* const> ions, const CTolerance& tolerance,
                        std::vector<CMatch>& out) const;

 private:
  // The partial combinations without one part, sorted by mass: each by one of
  // its parents (the one whose missing part is the list's first entry).
  struct Deletions {
    int part = 0;
    uint32_t change = 0;
    std::vector<double> masses;
    std::vector<int32_t> rows;
  };

  const CMassIndex& m_index;
  const CLibraryMasses& m_library;
  std::vector<CShift> m_shifts;
  std::vector<CSideChange> m_changes;
  std::vector<Deletions> m_deletions;
};

}  // namespace combicalc
