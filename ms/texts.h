#pragma once
// The mass-spectrum layer's own texts (UTF-8): the columns and row kinds of the
// match and isobar tables, and the messages of the command-line tool. The
// desktop program shows its own Chinese texts (ui/uitexts.h).

#include <string>
#include <string_view>

#include "massindex.h"
#include "matchtable.h"
#include "peaks.h"
#include "sideproducts.h"

namespace combicalc::mstext {

// Columns of the match table; one part column follows per part of the run.
inline constexpr std::string_view kMatchColumns[] = {
    "status", "peak_mz", "intensity",     "ion",    "ion_mz", "error_ppm", "error_mda", "candidates",
    "rank",   "isotope", "isotope_score", "charge", "row",    "product",   "formula",   "monoisotopic_mass"};
inline constexpr std::string_view kPartColumn = "part";  // followed by 1, 2, 3

// The status column.
inline constexpr std::string_view kMatched = "match";
inline constexpr std::string_view kIsotope = "isotope";
inline constexpr std::string_view kUnmatched = "unmatched";
inline constexpr std::string_view kMissing = "missing";
inline constexpr std::string_view kCannotMake = "cannot-make";
inline constexpr std::string_view kSide = "side";  // a side product of a product of the run

// Columns after the parts when side products are looked for: what was
// changed ("-Gly", "+Boc") and the parent's row.
inline constexpr std::string_view kSideColumns[] = {"change", "parent_row"};

// The sheet names of the workbooks, the titles of the pages.
inline constexpr std::string_view kMatchSheet = "matches";
inline constexpr std::string_view kCoverageSheet = "coverage";
inline constexpr std::string_view kIsobarSheet = "isobars";

// Columns of the coverage table (match --by-product); one part column follows per part.
inline constexpr std::string_view kCoverageColumns[] = {
    "status", "row",      "product",   "formula",      "monoisotopic_mass",
    "ions",   "best_ppm", "intensity", "same_formula", "neighbour_formulas"};
// The status column of the coverage table.
std::string_view CoverageStatusText(CoverageStatus status);

// "N of M products seen (K unambiguously); F formulas, of which G can be told
// apart at X ppm".
std::string CoverageSummaryLine(const CCoverage& coverage, const CTolerance& tolerance);

// Columns of the isobar table: one row per product whose formula another
// product has too or whose ion another formula's lies near.
inline constexpr std::string_view kIsobarColumns[] = {
    "formula",           "ion",      "ion_mz", "products", "neighbours",       "nearest_formula",
    "nearest_delta_ppm", "span_ppm", "row",    "product",  "monoisotopic_mass"};

// A peak list's problem as the command-line tool writes it, naming the file
// (or "pasted peaks") and the line.
std::string PeakErrorText(std::string_view source, const CPeakError& error);

// What merging the scans of a spectrum file gave, in one line: "f.mzML: 12
// MS1 scans, 60000 centroids merged into 5012 peaks".
std::string MergedScansLine(std::string_view source, const CPeakSource& read);

// Why text is not an ion, in one line: "\"Xy\" in [M+Xy]+ is neither an
// element formula nor one of ACN, FA, ...".
std::string IonErrorText(std::string_view text, const CIonError& error);

// Why text is not a shift, in one line: "\"Xyz\" is none of Boc, Fmoc, ...".
std::string ShiftErrorText(std::string_view text, const CShiftError& error);

// Ions of both polarities chosen for one spectrum, in one line naming them.
std::string MixedPolarityText(const CIon& first, const CIon& other);

// The isobar summary in one line, as the command-line tool writes it.
std::string IsobarSummaryLine(const CIsobars& isobars, int32_t leftOut, const CIon& ion, const CTolerance& tolerance);

}  // namespace combicalc::mstext
