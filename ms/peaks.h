#pragma once
// Peak lists of a mass spectrum as spectrum programs and instruments write
// them: one m/z per line, optionally followed by an intensity, as a chemist
// types them; tables with a header that names their columns; MGF; and the
// centroided MS1 scans of mzML and mzXML files, merged into one list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "spectrumfile.h"

namespace combicalc {

struct CPeak {
  double mz = 0;
  double intensity = 0;
  bool hasIntensity = false;
  size_t line = 0;  // line of the text, 1 for the first; 0 for a peak merged from scans
};

// The longest line a peak list may hold, in bytes (line end not counted).
inline constexpr size_t kMaxPeakLineBytes = 4096;

// The kinds of peak source, told apart by their content.
enum class PeakFormat {
  List,   // one m/z per line, optionally an intensity; one header line may come first
  Table,  // a header naming the columns (m/z, intensity or area, retention time), then rows
  Mgf,    // BEGIN IONS ... END IONS blocks: the precursor (PEPMASS) of each
  MzML,   // the centroids of MS1 scans
  MzXML
};

enum class PeakProblem {
  None,
  CannotRead,        // the file cannot be read (missing, a folder, no permission, not text): fault
  NoPeaks,           // the text holds no peak
  LineTooLong,       // a line longer than kMaxPeakLineBytes
  NotNumber,         // a value that is not a number: text
  NotFinite,         // nan or inf: text
  NotPositive,       // an m/z of zero or below: text
  TooManyValues,     // more than an m/z and an intensity: text (the third value)
  DecimalComma,      // whole m/z values with a comma after them, read as decimal commas: text (m/z and the next value)
  NoMzColumn,        // a table's header names no m/z column: text (the header)
  MissingValue,      // a table's row has no value in a column it needs: text (the column as the header names it)
  ExtraValue,        // a table's row has more values than its header: text (the first extra value)
  NoPrecursor,       // an MGF block without PEPMASS: line (BEGIN IONS)
  Unclosed,          // an MGF block without END IONS (a file cut short): line (BEGIN IONS)
  OutsideBlock,      // MGF text outside any block: text
  NoRetentionTime,   // a retention-time window for a source without retention times; MGF: line of the block
  NothingInWindow,   // no peak or MS1 scan within the retention-time window: text (the window)
  NoScan,            // no MS1 scan of the chosen numbers, or none at all: text (the numbers, or empty)
  NotForFormat,      // scan numbers chosen for a source without scans
  SpectrumDamaged,   // the mzML or mzXML reader refused the file: text (its words)
  ProfileSpectrum,   // a chosen scan is a profile spectrum: text (the scan)
  BadCentroid,       // a chosen scan holds an m/z no finite number above zero or an intensity no finite number: text
  NoSpectrumReader,  // the mzML and mzXML reader cannot be loaded: text (why)
};

struct CPeakError {
  PeakProblem problem = PeakProblem::None;
  size_t line = 0;   // 0 when the problem is not on one line
  std::string text;  // the value at fault, printable ASCII (other bytes as \xNN), at most 40 bytes
                     // (the reader's words of SpectrumDamaged at most 200)
  CFileFault fault;  // CannotRead: why (Reason() in English, ReasonGbk() in Chinese)
  PeakFormat format = PeakFormat::List;
};

// How a peak source is read.
struct CPeakOptions {
  // A comma is the decimal mark ("160,10834" is m/z 160.10834), never a
  // separator: the values of a line are then separated by blanks, tabs or semicolons.
  bool decimalComma = false;
  // Only the peaks (table rows, MGF blocks, MS1 scans) whose retention time
  // lies within the window; a source without retention times is refused.
  std::optional<CRtWindow> rt;
  // mzML and mzXML: only the MS1 scans of these numbers (they take precedence
  // over rt); other sources are refused.
  std::vector<int64_t> scans;
  // mzML and mzXML: centroids of the chosen scans within this tolerance of
  // one another are one peak (in ppm of the m/z, or in u).
  double mergeTolerance = 5;
  bool mergePpm = true;
  // Which files a path may name (RegularOnly: nothing that would wait).
  ReadSource source = ReadSource::Any;
};

// A peak source as read.
struct CPeakSource {
  PeakFormat format = PeakFormat::List;
  std::vector<CPeak> peaks;
  std::string text;      // List, Table, Mgf: the text, in GBK (for showing)
  size_t scans = 0;      // MzML, MzXML: the MS1 scans merged
  size_t centroids = 0;  // MzML, MzXML: their centroids
};

// Reads a peak list, a table or MGF from text (see ReadPeakSource). Returns
// false, with peaks untouched and the first problem in error, on any fault;
// on success peaks holds the peaks in the order of the text.
//
// List: lines end in LF, CR LF or CR. Blank lines and lines whose first
// character (after blanks) is '#' are skipped, and '#' ends a line's values;
// the values of a line are separated by blanks, tabs, one comma or one
// semicolon. One header line (its first value not a number, e.g.
// "m/z,intensity") may come before the first peak. Every m/z must be a finite
// number above zero, every intensity a finite number. A list whose m/z values
// are all whole numbers while a comma follows them ("160,10834") was almost
// surely written with decimal commas: it is refused with DecimalComma naming
// the first such line, unless options.decimalComma says to read commas as
// decimal marks.
//
// Table: a header whose values (separated by tabs, else semicolons, else
// commas, else blanks) name columns, in any case and with a unit in brackets
// or parentheses: "m/z", "mz" or "row m/z"; "intensity" or "area"; "rt",
// "retention time" or "row retention time" (in minutes, or seconds when the
// unit says "s"). A header of an m/z column alone or followed by one other is
// read as a List. Fields may be quoted as in CSV; other columns are ignored;
// lines starting with '#' are skipped.
//
// Mgf: a text whose first line (after blanks and comments) is "BEGIN IONS" or
// a parameter ("NAME=value"). Each block gives one peak: its PEPMASS (m/z,
// optionally followed by an intensity); RTINSECONDS gives its retention time.
[[nodiscard]] bool ReadPeakText(std::string_view text, std::vector<CPeak>& peaks, CPeakError& error,
                                const CPeakOptions& options = {}, PeakFormat* format = nullptr);

// Reads the peak source at path, told apart by its content: mzML or mzXML
// (the spectrum module reads a regular file where it stands, other files from
// their bytes), otherwise text decoded as the list files are (GBK, UTF-8 with
// or without a byte-order mark, UTF-16 with one: DecodeTextToGbk) and read as
// ReadPeakText. The centroids of the chosen MS1 scans are merged within the
// merge tolerance (MergeCentroids). A file that cannot be read or decoded is
// CannotRead (with RegularOnly, anything but a regular file at once).
// Returns false, with source untouched, on any fault.
[[nodiscard]] bool ReadPeakSource(const std::string& path, const CPeakOptions& options, CPeakSource& source,
                                  CPeakError& error);

// The same for the bytes of a file.
[[nodiscard]] bool ReadPeakBytes(std::string_view bytes, const CPeakOptions& options, CPeakSource& source,
                                 CPeakError& error);

// Reads the peak source at path as ReadPeakSource, keeping the peaks only.
[[nodiscard]] bool ReadPeakFile(const std::string& path, std::vector<CPeak>& peaks, CPeakError& error,
                                const CPeakOptions& options = {});

// Merges centroids into peaks in order of m/z: taken by m/z, each centroid
// within the tolerance of the peak being formed (ppm of its m/z, or u) joins
// it; a peak's m/z is the intensity-weighted mean of its centroids' (the plain
// mean when none has an intensity above zero), its intensity their sum.
std::vector<CPeak> MergeCentroids(std::vector<CCentroid> centroids, bool hasIntensity, double tolerance, bool ppm);

// Reads one value as the peak list writes it ("195.0877", "1e3"): a finite
// number with nothing after it. Returns false for anything else.
[[nodiscard]] bool ReadPeakValue(std::string_view text, double& value);

// Reads a retention-time window as "FROM-TO" in minutes ("5-6.5"): two
// numbers, 0 <= FROM <= TO. Returns false for anything else.
[[nodiscard]] bool ReadRtWindow(std::string_view text, CRtWindow& window);

// The window as ReadRtWindow reads it, in the shortest form ("5-6.5").
std::string RtWindowText(const CRtWindow& window);

}  // namespace combicalc
