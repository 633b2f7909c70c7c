#pragma once
// The mass-spectrum layer's own texts (UTF-8): the columns and row kinds of the
// match and isobar tables, and the messages of the command-line tool. The
// desktop program shows its own Chinese texts (ui/uitexts.h).

#include <string>
#include <string_view>

#include "massindex.h"
#include "peaks.h"

namespace combicalc::mstext {

// Columns of the match table; one part column follows per part of the run.
inline constexpr std::string_view kMatchColumns[] = {
    "status", "peak_mz", "intensity", "ion", "ion_mz", "error_ppm", "row", "product", "formula", "monoisotopic_mass"};
inline constexpr std::string_view kPartColumn = "part";  // followed by 1, 2, 3

// The status column.
inline constexpr std::string_view kMatched = "match";
inline constexpr std::string_view kUnmatched = "unmatched";
inline constexpr std::string_view kMissing = "missing";

// The sheet names of the workbooks, the titles of the pages.
inline constexpr std::string_view kMatchSheet = "matches";
inline constexpr std::string_view kIsobarSheet = "isobars";

// Columns of the isobar table.
inline constexpr std::string_view kIsobarColumns[] = {"group", "size",    "ion",     "ion_mz",
                                                      "row",   "product", "formula", "monoisotopic_mass"};

// A peak list's problem as the command-line tool writes it, naming the file
// (or "pasted peaks") and the line.
std::string PeakErrorText(std::string_view source, const CPeakError& error);

// What merging the scans of a spectrum file gave, in one line: "f.mzML: 12
// MS1 scans, 60000 centroids merged into 5012 peaks".
std::string MergedScansLine(std::string_view source, const CPeakSource& read);

// Why text is not an ion, in one line: "\"Xy\" in [M+Xy]+ is neither an
// element formula nor one of ACN, FA, ...".
std::string IonErrorText(std::string_view text, const CIonError& error);

// Ions of both polarities chosen for one spectrum, in one line naming them.
std::string MixedPolarityText(const CIon& first, const CIon& other);

// The isobar summary in one line, as the command-line tool writes it.
std::string IsobarSummaryLine(const CIsobars& isobars, int32_t leftOut, const CIon& ion, const CTolerance& tolerance);

}  // namespace combicalc::mstext
