#pragma once
// The combination run: checks the lists and options, numbers and prepares every
// entry, and enumerates the products in the chosen order, each with its number,
// its display texts and its weight or mass.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chem/tables.h"
#include "model/calcmodel.h"
#include "model/dialogservices.h"

namespace combicalc {

// At most this many entries per list take part in a run.
inline constexpr size_t kMaxEntriesPerList = 99;

// One entry after preparation.
struct CPreparedEntry {
  std::string formula;     // the canonical formula (GBK)
  std::string symbolForm;  // the expression merged by symbol, as written
  std::string number;      // empty in an unnumbered run

  // The formula as (element position, count) pairs, and the symbol form as
  // (symbol id, count) pairs when it reads back as itself; they let a product be
  // made without reading its text again.
  std::vector<std::pair<uint8_t, int32_t>> elements;
  std::vector<std::pair<uint32_t, int32_t>> symbols;
  bool regularFormula = false;
  bool regularSymbolForm = false;
};

// One product. The views stay valid only during the visit that receives it.
struct CProductRow {
  int32_t row = 0;  // 1 for the first product
  int parts = 0;    // 2 or 3
  // Each part's entry: its position in the list of PartKinds()[p].
  std::array<int32_t, 3> partIndices{};
  std::array<std::string_view, 3> partNumbers;
  std::string_view productNumber;             // the part numbers joined without separator
  std::array<std::string_view, 3> partTexts;  // symbol forms or formulas of the parts
  std::string_view productText;
  std::string_view productFormula;  // the product's formula, whatever the display
  double value = 0;                 // the weight or mass
  bool weighed = true;              // false when the product cannot be weighed (hydrogen or
                                    // oxygen below zero after the water is taken off, an
                                    // absent element counting 0, or counts beyond the
                                    // 32-bit range)
};

// Told of the enumeration: once with the number of rows before the first
// product, then once after each product.
class IProgressNotices {
 public:
  virtual ~IProgressNotices() = default;
  virtual void OnStart(int32_t rows) = 0;
  virtual void OnStep() = 0;
};

// Product numbers that stand for more than one product: a number joins its
// parts' numbers, so 1 + 11 + 1 and 11 + 1 + 1 both give 1111.
struct CRepeatedNumbers {
  int64_t count = 0;  // how many numbers stand for two or more products
  // The first repeat in enumeration order: the earlier row with the number and
  // the row that repeats it, each with its parts' numbers in part order.
  std::string number;
  int32_t firstRow = 0;
  int32_t repeatRow = 0;
  std::vector<std::string> firstParts;
  std::vector<std::string> repeatParts;
};

// A finished run: the prepared entries and the options. The products are made
// when they are enumerated, as often as needed, in the same order every time.
class CCombinationResult {
 public:
  bool Numbered() const { return m_numbered; }
  int Parts() const { return m_parts; }
  ResultQuantity Quantity() const { return m_quantity; }
  int DecimalPlaces() const { return m_decimals; }
  SymbolDisplay Display() const { return m_display; }
  int32_t RowCount() const;
  const std::vector<CPreparedEntry>& Prepared(ListKind kind) const { return m_prepared[Index(kind)]; }
  // The lists of a product, in part order (the first is the outer loop).
  const std::array<ListKind, 3>& PartKinds() const { return m_partKinds; }
  // The repeated product numbers of a numbered run (none in an unnumbered run).
  const CRepeatedNumbers& RepeatedNumbers() const { return m_repeats; }

  // Makes every product in enumeration order and hands it to visit; gives the
  // notices when progress is not null.
  void ForEachRow(const std::function<void(const CProductRow&)>& visit, IProgressNotices* progress = nullptr) const;
  // The same for `count` rows from firstRow on (1 for the first product),
  // made as the whole enumeration makes them; rows beyond the run are left out.
  void ForEachRow(int32_t firstRow, int32_t count, const std::function<void(const CProductRow&)>& visit) const;

  // Values from another element table: when set, every product that can be
  // weighed takes the value rowValue gives for its row (1 for the first)
  // instead of the one weighed with the program's table.
  void SetRowValues(std::function<double(int32_t row)> rowValue) { m_rowValues = std::move(rowValue); }

 private:
  friend std::optional<CCombinationResult> RunCombination(CCalcModel& model, IDialogServices& services);

  void Enumerate(int32_t firstRow, int32_t count, const std::function<void(const CProductRow&)>& visit,
                 IProgressNotices* progress) const;

  bool m_numbered = false;
  int m_parts = 2;
  ResultQuantity m_quantity = ResultQuantity::Weight;
  int m_decimals = 4;
  SymbolDisplay m_display = SymbolDisplay::NonSymbol;
  std::array<ListKind, 3> m_partKinds{};
  std::array<std::vector<CPreparedEntry>, 3> m_prepared;
  std::vector<std::string> m_symbolNames;  // symbol ids of the symbol forms
  CRepeatedNumbers m_repeats;
  std::function<double(int32_t)> m_rowValues;
};

// Checks the lists and options, then numbers and prepares every entry. Notes are
// shown and the run goes on; a stop shows its message, moves to the page and
// field concerned and returns nothing. Code numbering steps the start numbers
// held in the model; a faulty entry becomes its list's selection and expression text.
std::optional<CCombinationResult> RunCombination(CCalcModel& model, IDialogServices& services);

// After a run whose product numbers repeat: a note (caption 提示, information
// icon) with how many repeat and the first example. Nothing otherwise.
void TellRepeatedNumbers(const CCombinationResult& result, IDialogServices& services);

// The product made by following the steps literally: the parts' texts joined,
// normalised, expanded, reduced by the water and weighed. The run takes this way
// when a product does not fit the prepared fast way; the tests compare the two.
struct LiteralProduct {
  std::string formula;
  std::string symbolText;  // the product text for the symbol display
  double value = 0;
  bool weighed = true;
};
LiteralProduct MakeProductLiteral(const std::vector<const CPreparedEntry*>& parts, ResultQuantity quantity,
                                  bool withSymbolText);

}  // namespace combicalc
