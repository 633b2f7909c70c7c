#pragma once
// What the readers of the text peak sources (lists, tables, MGF) share; the
// rest of the program reads peaks through ms/peaks.h.

#include <string>
#include <string_view>
#include <vector>

#include "peaks.h"

namespace combicalc::peakparse {

// The value as a message may quote it: printable ASCII, other bytes as \xNN,
// cut after limit bytes with "...".
std::string Quote(std::string_view text, size_t limit = 40);

// Sets error and returns false.
bool Fail(CPeakError& error, PeakProblem problem, size_t line, std::string_view text);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view Trim(std::string_view s);

// The lines of a text: LF, CR LF and a lone CR each end one line.
class CLines {
 public:
  explicit CLines(std::string_view text) : m_text(text) {}
  // The next line and its number (from 1); false at the end of the text, or
  // with LineTooLong in error for a line longer than kMaxPeakLineBytes.
  bool Next(std::string_view& line, size_t& number, CPeakError& error);
  bool Failed() const { return m_failed; }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
  size_t m_number = 0;
  bool m_failed = false;
};

// Reads a number of a peak source (a comma as the decimal mark when
// decimalComma). Returns false with NotNumber or NotFinite for the value as
// written.
bool ReadNumber(std::string_view value, bool decimalComma, size_t line, double& x, CPeakError& error);

// Whether a value is written as a whole number: digits only.
bool IsWholeNumber(std::string_view value);

// Whether a value of a list's first line starts like a number (so that the
// line is no header).
bool StartsLikeNumber(std::string_view value);

// The readers of each text format, called by ReadPeakText with what it found:
// the line of a table's header.
bool ReadListText(std::string_view text, const CPeakOptions& options, std::vector<CPeak>& peaks, CPeakError& error);
bool ReadTableText(std::string_view text, size_t headerLine, const CPeakOptions& options, std::vector<CPeak>& peaks,
                   CPeakError& error);
bool ReadMgfText(std::string_view text, const CPeakOptions& options, std::vector<CPeak>& peaks, CPeakError& error);

// Whether a header line names the columns of a table that is more than a list
// (see ReadPeakText); NoMzColumn in error for a header that names columns but
// no m/z.
enum class HeaderKind { List, Table, NoMz };
HeaderKind KindOfHeader(std::string_view line);

// Whether a line (trimmed) is an MGF parameter: NAME=value.
bool IsMgfParameter(std::string_view line);
// Whether a line that is not blank is an MGF comment (#, ;, ! or /).
bool IsMgfComment(std::string_view line);

}  // namespace combicalc::peakparse
