// MGF (Mascot generic format): blocks of MS/MS spectra, each with the m/z of
// its precursor. The precursors are the peaks of the MS1 level that the
// library is matched to; the fragments are not read.

#include <optional>

#include "peakparse.h"

namespace combicalc::peakparse {
namespace {

// Whether line starts with name (ASCII letters in any case) followed by '=';
// value is what follows.
bool Parameter(std::string_view line, std::string_view name, std::string_view& value) {
  // The line must be longer than the name, or indexing the '=' would run past its end. "PEPMASS="
  // still matches, with an empty value.
  if (line.size() <= name.size() || line[name.size()] != '=') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = line[i];
    // Only the line's letters are raised to upper case, so callers must pass the name in capitals.
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != name[i]) return false;
  }
  value = Trim(line.substr(name.size() + 1));
  return true;
}

}  // namespace

bool IsMgfComment(std::string_view line) {
  // front() needs a character, so callers skip empty lines first.
  return line.front() == '#' || line.front() == ';' || line.front() == '!' || line.front() == '/';
}

bool IsMgfParameter(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  for (size_t i = 0; i < equals; ++i) {
    const char c = line[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Digits and underscores count only after the first character. A blank before the '=' also
    // disqualifies the line.
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '_'))) return false;
  }
  return true;
}

bool ReadMgfText(std::string_view text, const CPeakOptions& options, std::vector<CPeak>& peaks, CPeakError& error) {
  // Collected apart from peaks, which stays untouched when reading fails.
  std::vector<CPeak> read;
  size_t blocks = 0;
  bool inBlock = false;
  size_t blockLine = 0;
  std::optional<CPeak> precursor;
  bool timed = false;  // whether the block has RTINSECONDS
  double seconds = 0;
  CLines lines(text);
  std::string_view line;
  size_t number = 0;
  std::vector<std::string_view> values;
  while (lines.Next(line, number, error)) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || IsMgfComment(trimmed)) continue;
    std::string_view value;
    if (trimmed == "BEGIN IONS") {
      if (inBlock) return Fail(error, PeakProblem::Unclosed, blockLine, {});
      inBlock = true;
      blockLine = number;
      // Cleared for each block, so that one without its own PEPMASS fails instead of taking the
      // previous block's precursor.
      precursor.reset();
      timed = false;
    } else if (trimmed == "END IONS") {
      if (!inBlock) return Fail(error, PeakProblem::OutsideBlock, number, trimmed);
      inBlock = false;
      // Counted before the window is applied, to tell a text without blocks from one whose blocks
      // all fall outside it.
      ++blocks;
      if (!precursor) return Fail(error, PeakProblem::NoPrecursor, blockLine, {});
      if (options.rt) {
        if (!timed) return Fail(error, PeakProblem::NoRetentionTime, blockLine, {});
        // The window is in minutes: RTINSECONDS=90 is tested as 1.5.
        if (!options.rt->Holds(seconds / 60)) continue;
      }
      read.push_back(*precursor);
    } else if (!inBlock) {
      // Parameters before the first block hold for every block.
      if (!IsMgfParameter(trimmed)) return Fail(error, PeakProblem::OutsideBlock, number, trimmed);
    } else if (Parameter(trimmed, "PEPMASS", value)) {
      // "PEPMASS=m/z" or "PEPMASS=m/z intensity".
      values.clear();
      for (size_t i = 0; i < value.size();) {
        while (i < value.size() && IsBlank(value[i])) ++i;
        const size_t start = i;
        while (i < value.size() && !IsBlank(value[i])) ++i;
        if (i > start) values.push_back(value.substr(start, i - start));
      }
      if (values.empty()) return Fail(error, PeakProblem::NotNumber, number, value);
      if (values.size() > 2) return Fail(error, PeakProblem::TooManyValues, number, values[2]);
      CPeak peak;
      peak.line = number;
      // The decimal comma is off here whatever the options say, so "445,12" fails as NotNumber.
      if (!ReadNumber(values[0], false, number, peak.mz, error)) return false;
      if (peak.mz <= 0) return Fail(error, PeakProblem::NotPositive, number, values[0]);
      if (values.size() == 2) {
        if (!ReadNumber(values[1], false, number, peak.intensity, error)) return false;
        peak.hasIntensity = true;
      }
      // A later PEPMASS in the same block replaces this one.
      precursor = peak;
    } else if (Parameter(trimmed, "RTINSECONDS", value) && options.rt) {
      // Parsed only when a window is set; otherwise a malformed time goes unnoticed.
      if (!ReadNumber(value, false, number, seconds, error)) return false;
      timed = true;
    }
  }
  // Next also returns false for an overlong line, having set error; the checks below would
  // overwrite it.
  if (lines.Failed()) return false;
  if (inBlock) return Fail(error, PeakProblem::Unclosed, blockLine, {});
  if (blocks == 0) return Fail(error, PeakProblem::NoPeaks, 0, {});
  // options.rt is set here: without a window, every block that closes without an error adds a
  // peak.
  if (read.empty()) return Fail(error, PeakProblem::NothingInWindow, 0, RtWindowText(*options.rt));
  peaks = std::move(read);
  return true;
}

}  // namespace combicalc::peakparse
