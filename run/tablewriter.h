#pragma once
// The products of a run as a table for spreadsheet programs: CSV, TSV or XLSX,
// one row per product under one header row. The columns are the row number, the
// product number and the parts' numbers (numbered runs only), the parts' texts
// as the report shows them (symbol forms or formulas), the product's formula, the
// value in full precision, the value rounded to the run's decimals, and a
// remark that marks a product that cannot be weighed (its value cells are empty).

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "combination.h"
#include "report.h"

namespace combicalc {

enum class TableFormat { Csv, Tsv, Xlsx };

// The table format a file name asks for: the name, with its Latin letters in
// lower case, ends in ".csv", ".tsv" or ".xlsx". Nothing for any other name.
std::optional<TableFormat> TableFormatOfName(std::string_view path);

// The header row in UTF-8: the quantity (分子重量 or 分子质量) is named in both
// value columns, the second with its decimals.
std::vector<std::string> TableHeader(const CCombinationResult& result);

// Writes the table as delimited text in UTF-8 to sink, every line ending in CR
// LF. CSV starts with a byte-order mark (so that spreadsheet programs read the
// Chinese right) and separates by commas; TSV has no mark and separates by tabs.
// A field holding the separator, a double quote, CR or LF is quoted, its quotes
// doubled (RFC 4180). Numbers are never quoted: the full value is the shortest
// decimal that reads back as the same double. format must not be Xlsx.
void WriteDelimitedTable(const CCombinationResult& result, TableFormat format, IReportSink& sink,
                         IProgressNotices* progress = nullptr);

// Appends one field of a delimited table: as it is, or between double quotes
// (each quote doubled) when it holds the separator, a quote, CR or LF.
void AppendDelimitedField(std::string& out, std::string_view field, char separator);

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
