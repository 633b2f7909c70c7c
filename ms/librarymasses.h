#pragma once
// The products of a finished run weighed with the current table in double
// precision, by row, without making their texts: each entry's counts, mass and
// weight are prepared once, and a product's value is the sum over its parts
// less the water, which equals weighing its summed counts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exactmass.h"
#include "run/combination.h"

namespace combicalc {

// The 64-bit key CountsKey gives a product of these counts.
uint64_t CountsKeyOf(const ElementCounts& counts);

class CLibraryMasses {
 public:
  // result must outlive this object.
  explicit CLibraryMasses(const CCombinationResult& result);

  const CCombinationResult& Result() const { return m_result; }
  int32_t RowCount() const { return m_rows; }

  // The parts of the product in row (1 for the first, up to RowCount()), in part order.
  std::array<const CPreparedEntry*, 3> Parts(int32_t row) const;

  // The value of the product's formula as the report shows it (the water taken
  // off the hydrogen and oxygen it holds), weighed with the current table.
  double ReportValue(int32_t row, ResultQuantity quantity) const;

  // The monoisotopic mass of the product, or nothing when the product cannot
  // be made: its hydrogen or oxygen, counting an absent element as none, would
  // fall below zero when the water is taken off.
  std::optional<double> Mass(int32_t row) const;

  // Mass(row) of every product that can be made, in row order, appended to
  // masses and rows: the fast way of weighing the whole library.
  void AppendAllMasses(std::vector<double>& masses, std::vector<int32_t>& rows) const;

  // The product's element formula (GBK): elements in the order they first occur
  // in the parts, count 1 left out, as the report writes it.
  std::string Formula(int32_t row) const;
  // The product's formula in Hill order (HillFormula of Counts).
  std::string HillFormula(int32_t row) const;
  // The product's element counts, sorted by element position; with Formula,
  // this is what makes two products the same molecule.
  ElementCounts Counts(int32_t row) const;
  // A 64-bit key of the counts: equal for equal counts, and different counts
  // collide with negligible chance (a random linear map of the counts).
  uint64_t CountsKey(int32_t row) const;

  // The number of the product (its parts' numbers joined, GBK) and its parts'
  // texts as the report shows them (symbol forms or formulas).
  std::string ProductNumber(int32_t row) const;
  std::string_view PartText(int32_t row, int part) const;

  // The partial combination of the row's parts without part `missing` (0 for
  // the first): the other parts joined as the run joins them, one water fewer.
  // Its element counts as Counts gives them, or nothing when it cannot be made
  // (its water cannot come off), and its number (the other parts' numbers joined).
  std::optional<ElementCounts> CountsWithout(int32_t row, int missing) const;
  std::string ProductNumberWithout(int32_t row, int missing) const;
  // CountsKeyOf(CountsWithout(row, missing)) for one that can be made.
  uint64_t CountsKeyWithout(int32_t row, int missing) const;

  // The entries of the row's parts (positions in their lists, in part order),
  // and the row of a product made of the entries at (the inverse).
  std::array<size_t, 3> EntriesOf(int32_t row) const { return Split(row).entry; }
  int32_t RowOf(const std::array<size_t, 3>& entries) const;
  // The number of entries of a part's list.
  size_t PartSize(int part) const { return m_sizes[static_cast<size_t>(part)]; }

 private:
  struct EntryData {
    double mass = 0;
    double weight = 0;
    int64_t hydrogen = 0;
    int64_t oxygen = 0;
    uint64_t key = 0;
    bool simple = false;  // the counts of the entry make its products' counts
  };
  struct Indices {
    std::array<size_t, 3> entry{};
  };

  Indices Split(int32_t row) const;
  // The mass of a product whose parts sum to summed and hold this hydrogen and
  // oxygen: the water its bonds take off, or nothing when they cannot.
  std::optional<double> Weighed(double summed, int64_t hydrogen, int64_t oxygen) const;
  bool Simple(const Indices& at) const;
  // Counts of a product by the steps the report follows, for products that are
  // not simple (unusual symbols, counts near the 32-bit limit).
  ElementCounts LiteralCounts(int32_t row, std::string* formula) const;
  ElementCounts SimpleCounts(const Indices& at, bool sorted) const;

  const CCombinationResult& m_result;
  int m_parts = 2;
  int32_t m_rows = 0;
  int64_t m_waters = 1;
  double m_water = 0;  // the mass of the m_waters waters
  std::array<const std::vector<CPreparedEntry>*, 3> m_lists{};
  std::array<std::vector<EntryData>, 3> m_data;
  std::array<size_t, 3> m_sizes{1, 1, 1};
};

}  // namespace combicalc
