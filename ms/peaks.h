#pragma once
// Peak lists of a mass spectrum: one m/z per line, optionally followed by an
// intensity, as spectrum programs export them or a chemist types them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.h"

namespace combicalc {

struct CPeak {
  double mz = 0;
  double intensity = 0;
  bool hasIntensity = false;
  size_t line = 0;  // line of the text, 1 for the first
};

// The longest line a peak list may hold, in bytes (line end not counted).
inline constexpr size_t kMaxPeakLineBytes = 4096;

enum class PeakProblem {
  None,
  CannotRead,     // the file cannot be read (missing, a folder, no permission): reason
  NoPeaks,        // the text holds no peak
  LineTooLong,    // a line longer than kMaxPeakLineBytes
  NotNumber,      // a value that is not a number: text
  NotFinite,      // nan or inf: text
  NotPositive,    // an m/z of zero or below: text
  TooManyValues,  // more than an m/z and an intensity: text (the third value)
  DecimalComma    // whole m/z values with a comma after them, read as decimal commas: text (the line)
};

struct CPeakError {
  PeakProblem problem = PeakProblem::None;
  size_t line = 0;   // 0 when the problem is not on one line
  std::string text;  // the value at fault, printable ASCII (other bytes as \xNN), at most 40 bytes
  CFileFault fault;  // CannotRead: why (Reason() in English, ReasonGbk() in Chinese)
};

// How a peak list is read.
struct CPeakOptions {
  // A comma is the decimal mark ("160,10834" is m/z 160.10834), never a
  // separator: the values of a line are then separated by blanks, tabs or semicolons.
  bool decimalComma = false;
};

// Reads a peak list. Lines end in LF, CR LF or CR. Blank lines and lines whose
// first character (after blanks) is '#' are skipped, and '#' ends a line's
// values; the values of a line are separated by blanks, tabs, one comma or one
// semicolon. One header line (its first value not a number, e.g.
// "m/z,intensity") may come before the first peak. Every m/z must be a finite
// number above zero, every intensity a finite number.
// A list whose m/z values are all whole numbers while a comma follows them
// ("160,10834") was almost surely written with decimal commas: it is refused
// with DecimalComma naming the first such line, unless options.decimalComma
// says to read commas as decimal marks.
// Returns false, with peaks untouched and the first problem in error, on any
// fault; on success peaks holds the peaks in the order of the text.
[[nodiscard]] bool ReadPeakText(std::string_view text, std::vector<CPeak>& peaks, CPeakError& error,
                                const CPeakOptions& options = {});

// Reads the file at path as the list files are read (GBK, UTF-8 with or
// without a byte-order mark, UTF-16 with one: ReadTextFileGbk), then as
// ReadPeakText. A file that cannot be read or decoded is CannotRead.
[[nodiscard]] bool ReadPeakFile(const std::string& path, std::vector<CPeak>& peaks, CPeakError& error,
                                const CPeakOptions& options = {});

// Reads one value as the peak list writes it ("195.0877", "1e3"): a finite
// number with nothing after it. Returns false for anything else.
[[nodiscard]] bool ReadPeakValue(std::string_view text, double& value);

}  // namespace combicalc
