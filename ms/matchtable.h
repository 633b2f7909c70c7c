#pragma once
// Matching a peak list against a run, and the tables the results are written
// as: tab- or comma-separated UTF-8 text with a header line, an XLSX workbook
// or an HTML page.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "massindex.h"
#include "run/report.h"
#include "sideproducts.h"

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

// A peak taken for an isotope peak of a product another peak matched.
struct CIsotopeLabel {
  int shift = 0;            // k of M+k; 0 for a peak that is none
  uint32_t parent = 0;      // the peak of the monoisotopic ion
  uint32_t ion = 0;         // position in the ion list
  int32_t row = 0;          // the product
  double mz = 0;            // the pattern's m/z of M+k
  double errorPpm = 0;      // (observed − mz) / mz × 10⁶
  double relative = 0;      // the pattern's intensity of M+k relative to M
  bool matchedToo = false;  // far more intense than the pattern says: its own candidates are matched as well
  uint32_t side = 0;        // a side product of row (a change of the report's sides), or 0
};

// The outcome of matching one peak list.
struct CMatchReport {
  std::vector<CPeak> peaks;
  std::vector<const CIon*> ions;
  CTolerance tolerance;
  std::vector<CMatch> matches;          // by peak, then by ion and mass
  std::vector<uint32_t> unmatched;      // peaks without a candidate nor an isotope label
  std::vector<CIsotopeLabel> isotopes;  // by peak (empty for a report of no peaks)
  // By peak: the charge its isotope spacing shows (a peak 1.003/z above it),
  // 0 when no such peak is in the list.
  std::vector<int8_t> charges;
  int64_t notSeen = 0;              // products of the index no match names
  std::vector<int32_t> missing;     // those rows (filled when asked for)
  std::vector<int32_t> unmakeable;  // rows that cannot be made (filled when asked for)
  // The side products looked for as well; null when none were.
  std::shared_ptr<const CSideProducts> sides;
};

// Matches the peaks with the ions and the tolerance; fills missing and
// unmakeable when listMissing.
//
// The peaks are taken by falling intensity (by m/z without intensities). A
// peak at the M+k of an ion already matched (within the tolerance of the
// pattern's m/z) is labelled that isotope of that product and is not matched
// to products of its own, unless it is more than twice as intense as the
// pattern says.
//
// With sides (made over the same index), each peak's candidates include the
// side products within the tolerance, after the products of the run: a side
// product ranks after every product of the run at its peak, and its isotope
// peaks are labelled as a product's are. Side products name no product as
// seen: missing and notSeen count the run's own matches only.
CMatchReport MatchPeakList(const CMassIndex& index, std::vector<CPeak> peaks, std::vector<const CIon*> ions,
                           const CTolerance& tolerance, bool listMissing,
                           std::shared_ptr<const CSideProducts> sides = nullptr);

// How well observed M+1 and M+2 agree with a pattern: 1 − Σ|oₖ − pₖ| / Σ max(oₖ, pₖ)
// over k = 1, 2, where pₖ is the pattern's intensity relative to M and oₖ the
// observed one (0 for no peak); from 0 (nothing agrees) to 1. Below 0 when
// both are 0.
double IsotopeScore(const double observed[2], const double predicted[2]);

// What a spectrum says of each product of the run.
enum class CoverageStatus : uint8_t {
  SeenUnique,  // a peak matched it and no product of another formula
  SeenShared,  // matched, but every peak that matched it fits other formulas too
  NotSeen,     // no peak matched it
  CannotMake,  // the run cannot make it (its water cannot come off)
};

struct CCoverageRow {
  CoverageStatus status = CoverageStatus::NotSeen;
  uint32_t ions = 0;         // bit i: seen as ion i of the report
  double bestPpm = 0;        // the smallest |error| of its matches
  double intensity = 0;      // the summed intensity of the peaks that matched it
  uint32_t sameFormula = 0;  // other products of its formula
  uint32_t neighbours = 0;   // other formulas within the tolerance (first ion)
};

struct CCoverage {
  std::vector<CCoverageRow> rows;  // by row: rows[0] for row 1
  int64_t products = 0;            // every row of the run
  int64_t seen = 0;
  int64_t unique = 0;
  int64_t formulas = 0;  // of the products that can be made
  int64_t apart = 0;     // formulas with no other within the tolerance
};

// The coverage of the run's products by report; isobars must be FindIsobars
// of the same index for the report's first ion and tolerance.
CCoverage MakeCoverage(const CMassIndex& index, const CMatchReport& report, const CIsobars& isobars);

// Writes the coverage table: one row per product of the run, by row, with its
// status (seen-unique, seen-shared, not-seen, cannot-make), the ions seen
// (blank-separated), the best |error| in ppm, the summed intensity, the other
// products of its formula, the other formulas within the tolerance, the parts.
// Returns as WriteMatchTable.
bool WriteCoverageTable(const CMassIndex& index, const CMatchReport& report, const CCoverage& coverage,
                        MatchTableFormat format, IReportSink& sink);

// Writes the match table (mstext::kMatchColumns): in peak order, a peak's
// isotope label, then its matches, or the peak alone as unmatched; then one
// row per missing product and per product that cannot be made. The ion's m/z
// (of M+k for an isotope) with 6 decimals, the error in ppm (2) and mDa (3),
// the isotope score (2), the formula in Hill order (as the report writes it
// for a product that cannot be made), the monoisotopic mass (6), the parts.
// In a workbook the numbers are numbers; in a page every row is a table row.
// Returns false when the workbook could not be made (ENOMEM, or EFBIG for one
// of 4 GiB); a sink's own failure is the sink's to tell.
bool WriteMatchTable(const CMassIndex& index, const CMatchReport& report, MatchTableFormat format, IReportSink& sink);

// Writes the isobar table: the formulas by m/z that another product shares or
// whose ion another formula's lies near, one row per product (by row within
// a formula). Returns as WriteMatchTable.
bool WriteIsobarTable(const CMassIndex& index, const CIsobars& isobars, const CIon& ion, MatchTableFormat format,
                      IReportSink& sink);

// Writes a table of UTF-8 text cells in format: the header, then rows rows,
// each as cells fills it. A cell written as a plain decimal (digits, an
// optional minus and fraction, no leading zero before other digits) is a number
// (a number in a workbook, right-aligned in a page); any other cell is text, so
// that "007" or "1E11" stay as written. A CSV starts with a byte-order mark
// when bom is set, for spreadsheets that read UTF-8 only after one.
// Returns as WriteMatchTable.
bool WriteCellTable(const std::vector<std::string>& header, size_t rows,
                    const std::function<void(size_t row, std::vector<std::string>& cells)>& cells,
                    MatchTableFormat format, bool bom, std::string_view title, IReportSink& sink);

// Whether WriteCellTable writes text as a number.
bool IsPlainDecimal(std::string_view text);

// Numbers as the tables write them: fixed decimals, and the shortest text that
// reads back as the same double.
std::string FormatFixed(double value, int decimals);
std::string FormatShortest(double value);
// FormatFixed(value, decimals) appended to out: for the numbers of a
// table's million rows, mostly without the general conversion.
void AppendFixed(std::string& out, double value, int decimals);

// One field of a row of delimited text: in a TSV a tab or line end becomes a
// blank; in a CSV (and any other format) a field with a comma, quote or line
// end is quoted (RFC 4180), and a text (a product number, a change such as
// -Gly, an ion) that a spreadsheet would take for a number, a date or a
// formula is written as a formula that gives the text back (="-Gly").
void AppendField(std::string& line, std::string_view field, MatchTableFormat format, bool first, bool text = false);

}  // namespace combicalc
