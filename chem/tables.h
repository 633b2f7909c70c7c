#pragma once
// The constant tables of the chemistry engine: 103 elements, 20 amino acids and
// 6 organic groups, and the lookups on them. Read-only; safe to share freely.

#include <array>
#include <cstdint>
#include <string_view>

namespace combicalc {

// Which column of the element table a weighing uses. Any value other than
// Weight counts as Mass.
enum class ResultQuantity : int32_t { Weight = 0, Mass = 1 };

struct ElementRow {
  std::string_view symbol;
  double weight;  // average atomic weight
  double mass;    // monoisotopic mass for 17 common elements, else the weight
};

inline constexpr int kElementCount = 103;
inline constexpr int kResidueCount = 26;
inline constexpr int kAminoAcidCount = 20;  // rows 0-19; rows 20-25 are groups

struct ResidueRow {
  std::string_view symbol;
  std::string_view letters;       // a prefix of "CHONS": the elements of the counts
  std::array<int32_t, 5> counts;  // C, H, O, N, S
};

extern const std::array<ElementRow, kElementCount> ElementTable;
extern const std::array<ResidueRow, kResidueCount> ResidueTable;

// Position 0-102 of the element with exactly this symbol (case-sensitive), or -1.
int FindElement(std::string_view symbol);

// The value of an element in the column of the quantity.
inline double ElementValue(int position, ResultQuantity quantity) {
  const ElementRow& row = ElementTable[static_cast<size_t>(position)];
  return quantity == ResultQuantity::Weight ? row.weight : row.mass;
}

// Position 0-25 of the amino acid or group with exactly this symbol, or -1.
int FindResidue(std::string_view symbol);

constexpr bool IsAminoAcid(int residue) { return residue >= 0 && residue < kAminoAcidCount; }

// Whether the symbol is an element symbol, D, T, an isotope label ([13C]) or one
// of the groups Me, Et, Ac, Pr, Bu, Ph: the symbols that make an expression
// begin or end with an end group.
bool IsEndGroup(std::string_view symbol);

}  // namespace combicalc
