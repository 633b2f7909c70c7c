#include "peaks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/textfile.h"

namespace combicalc {
namespace {

constexpr size_t kQuotedBytes = 40;

// The value as a message may quote it: printable ASCII, other bytes as \xNN.
std::string Quote(std::string_view text) {
  std::string out;
  for (const char ch : text.substr(0, kQuotedBytes)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > kQuotedBytes) out += "...";
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts a line into its values: blanks and tabs separate, and so does one comma
// (unless it is the decimal mark) or semicolon with blanks around it. Returns
// false when a separator stands alone (",," or a leading or trailing comma): a
// value is missing there. commaAfterFirst tells whether a comma separated the
// first value from the second.
bool SplitValues(std::string_view line, bool decimalComma, std::vector<std::string_view>& values,
                 bool& commaAfterFirst) {
  values.clear();
  commaAfterFirst = false;
  auto separates = [decimalComma](char c) { return c == ';' || (c == ',' && !decimalComma); };
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  while (i < line.size()) {
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && !separates(line[i])) ++i;
    if (i == start) return false;
    values.push_back(line.substr(start, i - start));
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && separates(line[i])) {
      if (values.size() == 1 && line[i] == ',') commaAfterFirst = true;
      ++i;
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) return false;
    }
  }
  return true;
}

// Whether a value is written as a whole number: digits only.
bool IsWholeNumber(std::string_view value) {
  return !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
}

// A header's first value reads as no number at all; "nan" and "inf" are
// values, and faulty ones.
bool StartsLikeNumber(std::string_view value) {
  const auto c = static_cast<unsigned char>(value[0]);
  double any = 0;
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' ||
         std::from_chars(value.data(), value.data() + value.size(), any).ptr == value.data() + value.size();
}

bool Fail(CPeakError& error, PeakProblem problem, size_t line, std::string_view text) {
  error = CPeakError{problem, line, Quote(text), {}};
  return false;
}

}  // namespace

bool ReadPeakValue(std::string_view text, double& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ReadPeakText(std::string_view text, std::vector<CPeak>& peaks, CPeakError& error, const CPeakOptions& options) {
  std::vector<CPeak> read;
  std::vector<std::string_view> values;
  std::string decimal;  // a value with its decimal comma turned into a point
  bool headerAllowed = true;
  // Decimal commas: whether every m/z so far is whole, and the first line
  // where a comma followed one.
  bool allWhole = true;
  size_t commaLine = 0;
  std::string_view commaText;
  size_t lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // LF, CR LF and a lone CR each end one line.
    pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    ++lineNumber;
    if (line.size() > kMaxPeakLineBytes) return Fail(error, PeakProblem::LineTooLong, lineNumber, {});

    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    bool commaAfterFirst = false;
    if (!SplitValues(line, options.decimalComma, values, commaAfterFirst)) {
      return Fail(error, PeakProblem::NotNumber, lineNumber, line);
    }
    if (values.empty()) continue;
    if (!StartsLikeNumber(values[0]) && headerAllowed) {
      headerAllowed = false;
      continue;
    }
    headerAllowed = false;
    allWhole = allWhole && IsWholeNumber(values[0]);
    if (commaAfterFirst && commaLine == 0) {
      // The m/z and the value after its comma, as they stand in the line.
      commaLine = lineNumber;
      commaText = std::string_view(values[0].data(),
                                   static_cast<size_t>(values[1].data() + values[1].size() - values[0].data()));
    }
    CPeak peak;
    peak.line = lineNumber;
    for (size_t v = 0; v < values.size() && v < 2; ++v) {
      std::string_view s = values[v];
      if (options.decimalComma && s.find(',') != std::string_view::npos) {
        decimal.assign(s);
        std::replace(decimal.begin(), decimal.end(), ',', '.');
        s = decimal;
      }
      double value = 0;
      if (!ReadPeakValue(s, value)) {
        double any = 0;
        const bool nonFinite = std::from_chars(s.data(), s.data() + s.size(), any).ptr == s.data() + s.size();
        return Fail(error, nonFinite ? PeakProblem::NotFinite : PeakProblem::NotNumber, lineNumber, values[v]);
      }
      if (v == 0) {
        if (value <= 0) return Fail(error, PeakProblem::NotPositive, lineNumber, values[0]);
        peak.mz = value;
      } else {
        peak.intensity = value;
        peak.hasIntensity = true;
      }
    }
    if (values.size() > 2) {
      // "160,1083,1200,5": decimal commas cut into more values than a line holds.
      if (commaLine != 0 && allWhole) return Fail(error, PeakProblem::DecimalComma, commaLine, commaText);
      return Fail(error, PeakProblem::TooManyValues, lineNumber, values[2]);
    }
    read.push_back(peak);
  }
  if (read.empty()) return Fail(error, PeakProblem::NoPeaks, 0, {});
  if (commaLine != 0 && allWhole) return Fail(error, PeakProblem::DecimalComma, commaLine, commaText);
  peaks = std::move(read);
  return true;
}

bool ReadPeakFile(const std::string& path, std::vector<CPeak>& peaks, CPeakError& error, const CPeakOptions& options) {
  std::string text;
  CFileFault fault;
  if (!ReadTextFileGbk(path, text, fault)) {
    error = CPeakError{PeakProblem::CannotRead, 0, {}, fault};
    return false;
  }
  return ReadPeakText(text, peaks, error, options);
}

}  // namespace combicalc
