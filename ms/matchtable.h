#pragma once
// Matching a peak list against a run, and the tables the results are written
// as: tab- or comma-separated UTF-8 text with a header line, an XLSX workbook
// or an HTML page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "massindex.h"
#include "run/report.h"

namespace combicalc {

enum class MatchTableFormat { Tsv, Csv, Xlsx, Html };

// The format a file name asks for: the name, in lower case, ends in ".csv"
// (Csv), ".tsv" or ".txt" (Tsv), ".xlsx" (Xlsx), ".html" or ".htm" (Html).
// Nothing for any other name.
std::optional<MatchTableFormat> MatchTableFormatOfName(std::string_view path);

// The endings MatchTableFormatOfName takes, for messages: ".csv, .tsv, ...".
std::string_view MatchTableEndings();

// MatchTableFormatOfName's format, Tsv for any other name.
MatchTableFormat TableFormatFor(std::string_view path);

// The outcome of matching one peak list.
struct CMatchReport {
  std::vector<CPeak> peaks;
  std::vector<const CIon*> ions;
  CTolerance tolerance;
  std::vector<CMatch> matches;      // by peak, then by ion and mass
  std::vector<uint32_t> unmatched;  // peaks without a candidate
  std::vector<int32_t> missing;     // rows no peak matched (filled when asked for)
};

// Matches the peaks with the ions and the tolerance; fills missing when listMissing.
CMatchReport MatchPeakList(const CMassIndex& index, std::vector<CPeak> peaks, std::vector<const CIon*> ions,
                           const CTolerance& tolerance, bool listMissing);

// Writes the match table: one row per match and per unmatched peak, in peak
// order, then one row per missing product. Columns: status, peak m/z,
// intensity, ion, the ion's theoretical m/z (6 decimals), error in ppm (2),
// row, product number, formula, monoisotopic mass (6), the parts' texts.
// In a workbook the numbers are numbers; in a page every row is a table row.
// Returns false when the workbook could not be made (ENOMEM, or EFBIG for one
// of 4 GiB); a sink's own failure is the sink's to tell.
bool WriteMatchTable(const CMassIndex& index, const CMatchReport& report, MatchTableFormat format, IReportSink& sink);

// Writes the isobar groups, largest first, one row per product; returns as
// WriteMatchTable.
bool WriteIsobarTable(const CMassIndex& index, const CIsobars& isobars, const CIon& ion, MatchTableFormat format,
                      IReportSink& sink);

// Numbers as the tables write them: fixed decimals, and the shortest text that
// reads back as the same double.
std::string FormatFixed(double value, int decimals);
std::string FormatShortest(double value);

// One field of a row of delimited text: in a TSV a tab or line end becomes a
// blank; in a CSV (and any other format) a field with a comma, quote or line
// end is quoted (RFC 4180).
void AppendField(std::string& line, std::string_view field, MatchTableFormat format, bool first);

}  // namespace combicalc
