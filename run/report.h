#pragma once
// The report of a run, laid out twice from the same rows: a plain-text table
// (the one shown and copied) and an HTML table with subscript counts. Both are
// GBK bytes; every plain line ends in CR LF.

#include <string>
#include <string_view>

#include "combination.h"
#include "io/file.h"
#include "io/textsink.h"
#include "texts.h"

namespace combicalc {

// Where a report goes, in pieces: the sinks of the text writer.
using IReportSink = ITextSink;
using CStringReportSink = CStringSink;
using CFileReportSink = CFileSink;

// Writes the plain-text report to plain and the HTML report to html (either may
// be null), enumerating the products once and giving the progress notices. The
// sinks receive pieces of about a megabyte, each ending at a row.
void WriteReport(const CCombinationResult& result, IReportSink* plain, IReportSink* html,
                 IProgressNotices* progress = nullptr);

// Whether a report saved under this name is the HTML report: the name, with
// its Latin letters in lower case, ends in "html" or "htm". The test reads the
// end of the whole name, not a parsed extension (so "myhtm" is HTML too).
bool IsHtmlReportName(std::string_view path);

struct ReportTexts {
  std::string plain;
  std::string html;
};
ReportTexts WriteReport(const CCombinationResult& result, IProgressNotices* progress = nullptr);

// A copy of text in which every run of digits that directly follows a letter or
// the "]" of an isotope label is wrapped in <sub> and </sub>: C6H12O6 becomes
// C<sub>6</sub>H<sub>12</sub>O<sub>6</sub>, [13C]6 becomes [13C]<sub>6</sub>.
std::string AddSubscriptTags(std::string_view text);

// Appends value in fixed-point notation with decimals places, right-aligned in
// width columns, as printf's "%*.*f" writes it.
void AppendReportValue(std::string& out, double value, int decimals, size_t width);
// Writes value as printf's "%.*f" writes it to out, which has room for
// kReportValueMaxBytes; returns the bytes written.
inline constexpr size_t kReportValueMaxBytes = 400;
size_t FormatReportValue(char* out, double value, int decimals);

// What the value column shows for a product that cannot be weighed (UTF-8).
using runtext::kNotWeighedMarker;

}  // namespace combicalc
