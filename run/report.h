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
#include "view/reporttext.h"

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

// How WriteReport shares its work: `threads` threads lay out blocks of
// `blockRows` rows each, and the sinks receive the blocks in order, from one
// thread at a time (pieces of one block each). 0 takes the machine's
// processors and blocks of about a megabyte. A run of one block, or one
// thread, is written by the calling thread alone. The progress notices come
// from the calling thread.
struct ReportWork {
  unsigned threads = 0;
  int32_t blockRows = 0;
};
void WriteReport(const CCombinationResult& result, IReportSink* plain, IReportSink* html, IProgressNotices* progress,
                 ReportWork work);

// The plain report of a run as lines made on demand, for the report view:
// the line starts are found by laying out every row once without keeping
// the text; a range of lines is laid out again from the run's rows. The
// lines keep their own copy of the run (its prepared entries and options),
// so that a copy of the text can be made after the run itself is gone.
class CReportLines : public IReportLines {
 public:
  explicit CReportLines(const CCombinationResult& result, IProgressNotices* progress = nullptr);
  const std::vector<std::size_t>& LineStarts() const override { return m_starts; }
  std::size_t Size() const override { return m_size; }
  void AppendLines(std::size_t first, std::size_t count, std::string& out) const override;
  // Many rows are laid out on several threads, as WriteReport does; each is
  // then called on those threads, one call at a time.
  void ForEachLinePiece(std::size_t first, std::size_t count,
                        const std::function<void(std::string_view)>& each) const override;

 private:
  const CCombinationResult m_result;
  std::vector<std::size_t> m_starts;
  std::size_t m_size = 0;
};

// Whether a report saved under this name is the HTML report: the name, with
// its Latin letters in lower case, ends in "html" or "htm". The test reads the
// end of the whole name, not a parsed extension (so "myhtm" is HTML too).
bool IsHtmlReportName(std::string_view path);

struct ReportTexts {
  std::string plain;
  std::string html;
};
ReportTexts WriteReport(const CCombinationResult& result, IProgressNotices* progress = nullptr,
                        ReportWork work = ReportWork{});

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
