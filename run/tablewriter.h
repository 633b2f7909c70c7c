#pragma once
// The products of a run as a table for spreadsheet programs: CSV, TSV or XLSX,
// one row per product under one header row. The columns are the row number, the
// product number and the parts' numbers (numbered runs only), the parts' texts
// as the report shows them (symbol forms or formulas), the product's formula, the
// value in full precision, the value rounded to the run's decimals, and a
// remark that marks a product that cannot be weighed (its value cells are empty).

#include <charconv>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "combination.h"
#include "io/file.h"
#include "io/gbk.h"
#include "texts.h"

namespace combicalc {

enum class TableFormat { Csv, Tsv, Xlsx };

// The table format a file name asks for: the name, with its Latin letters in
// lower case, ends in ".csv", ".tsv" or ".xlsx". Nothing for any other name.
std::optional<TableFormat> TableFormatOfName(std::string_view path);

// The header row in UTF-8: the quantity (分子重量 or 分子质量) is named in both
// value columns, the second with its decimals.
std::vector<std::string> TableHeader(const CCombinationResult& result);

// The full value as the tables write it: a value that single precision holds
// exactly (every value of the program's own table) as the shortest decimal
// that reads back as that single-precision number (278.13788, not
// 278.13787841796875), any other as the shortest that reads back as the
// double. Writes at out (64 bytes are enough) and returns the end.
char* FormatFullValue(char* out, double value);

// Hands the cells of one product, in the header's order and in UTF-8, to a
// visitor with their kind: the row number, the product's and the parts'
// numbers (numbered runs only), the parts' texts as the report shows them, the
// product's formula, the full and the rounded value, and the remark. A product
// that cannot be weighed has empty formula and value cells and the remark
// 无法计算. A text of ASCII alone, nearly every one, is passed as it is.
class CTableRowCells {
 public:
  enum class Kind { Row, Text, Full, Rounded, Remark };

  explicit CTableRowCells(const CCombinationResult& result)
      : m_numbered(result.Numbered()), m_decimals(result.DecimalPlaces()) {}

  template <class Visit>
  void ForEach(const CProductRow& row, Visit&& visit) {
    const auto r = std::to_chars(m_row, m_row + sizeof m_row, row.row);
    visit(Kind::Row, std::string_view(m_row, static_cast<size_t>(r.ptr - m_row)));
    if (m_numbered) {
      Text(visit, row.productNumber);
      for (int p = 0; p < row.parts; ++p) Text(visit, row.partNumbers[static_cast<size_t>(p)]);
    }
    for (int p = 0; p < row.parts; ++p) Text(visit, row.partTexts[static_cast<size_t>(p)]);
    if (!row.weighed) {
      visit(Kind::Text, std::string_view());
      visit(Kind::Full, std::string_view());
      visit(Kind::Rounded, std::string_view());
      visit(Kind::Remark, runtext::kNotWeighedMarker);
      return;
    }
    Text(visit, row.productFormula);
    visit(Kind::Full, std::string_view(m_full, static_cast<size_t>(FormatFullValue(m_full, row.value) - m_full)));
    const auto rounded =
        std::to_chars(m_rounded, m_rounded + sizeof m_rounded, row.value, std::chars_format::fixed, m_decimals);
    visit(Kind::Rounded, std::string_view(m_rounded, static_cast<size_t>(rounded.ptr - m_rounded)));
    visit(Kind::Remark, std::string_view());
  }

 private:
  template <class Visit>
  void Text(Visit& visit, std::string_view gbk) {
    for (const char c : gbk) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        m_utf8 = GbkToUtf8(gbk);
        visit(Kind::Text, std::string_view(m_utf8));
        return;
      }
    }
    visit(Kind::Text, gbk);
  }

  bool m_numbered;
  int m_decimals;
  std::string m_utf8;
  char m_row[16];
  char m_full[64];
  char m_rounded[400];
};

// How WriteTableFile writes: whether a pipe as the target waits for its reader
// (the desktop does not), who is told of the rows, and how it is stopped.
struct CTableWriteOptions {
  PipeWait wait = PipeWait::Wait;
  // Told OnStart once with the number of products, then OnStep after each one,
  // from the thread that writes (a worker thread in the desktop program).
  IProgressNotices* progress = nullptr;
  // A stop requested from any thread ends the write at the next product: the
  // old file stays whole, no temporary file is left, and the fault is ECANCELED.
  std::stop_token stop = {};
};

// Writes the table file at path in format, through CSafeFileWriter: a failure
// leaves an existing file whole and no temporary file anywhere. XLSX values are
// numbers (the rounded one shown with the run's decimals), texts are inline
// strings, the header row is frozen. Returns false with the fault when it
// cannot write: an errno value of the file or its folder (ENOSPC, EFBIG,
// ENOENT, EACCES, ...) or one of the safe writer's k... numbers; ECANCELED
// after a stop; ENOMEM when memory runs out.
[[nodiscard]] bool WriteTableFile(const CCombinationResult& result, TableFormat format, const std::string& path,
                                  CFileFault& fault, const CTableWriteOptions& options = {});

}  // namespace combicalc
