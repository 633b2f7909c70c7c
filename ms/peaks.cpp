#include "peaks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/textfile.h"
#include "peakparse.h"

namespace combicalc {
namespace peakparse {

std::string Quote(std::string_view text, size_t limit) {
  std::string out;
  for (const char ch : text.substr(0, limit)) {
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
  if (text.size() > limit) out += "...";
  return out;
}

bool Fail(CPeakError& error, PeakProblem problem, size_t line, std::string_view text) {
  error = CPeakError{problem, line, Quote(text), {}, {}};
  return false;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool CLines::Next(std::string_view& line, size_t& number, CPeakError& error) {
  if (m_pos >= m_text.size()) return false;
  size_t end = m_text.find_first_of("\r\n", m_pos);
  if (end == std::string_view::npos) end = m_text.size();
  line = m_text.substr(m_pos, end - m_pos);
  // LF, CR LF and a lone CR each end one line.
  m_pos = end + (end + 1 < m_text.size() && m_text[end] == '\r' && m_text[end + 1] == '\n' ? 2 : 1);
  number = ++m_number;
  if (line.size() > kMaxPeakLineBytes) {
    m_failed = true;
    return Fail(error, PeakProblem::LineTooLong, number, {});
  }
  return true;
}

bool ReadNumber(std::string_view value, bool decimalComma, size_t line, double& x, CPeakError& error) {
  std::string decimal;  // the value with its decimal comma turned into a point
  std::string_view s = value;
  if (decimalComma && s.find(',') != std::string_view::npos) {
    decimal.assign(s);
    std::replace(decimal.begin(), decimal.end(), ',', '.');
    s = decimal;
  }
  if (ReadPeakValue(s, x)) return true;
  double any = 0;
  const bool nonFinite = std::from_chars(s.data(), s.data() + s.size(), any).ptr == s.data() + s.size();
  return Fail(error, nonFinite ? PeakProblem::NotFinite : PeakProblem::NotNumber, line, value);
}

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

namespace {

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

}  // namespace

bool ReadListText(std::string_view text, const CPeakOptions& options, std::vector<CPeak>& peaks, CPeakError& error) {
  std::vector<CPeak> read;
  std::vector<std::string_view> values;
  bool headerAllowed = true;
  // Decimal commas: whether every m/z so far is whole, and the first line
  // where a comma followed one.
  bool allWhole = true;
  size_t commaLine = 0;
  std::string_view commaText;
  CLines lines(text);
  std::string_view line;
  size_t lineNumber = 0;
  while (lines.Next(line, lineNumber, error)) {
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
      double value = 0;
      if (!ReadNumber(values[v], options.decimalComma, lineNumber, value, error)) return false;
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
  if (lines.Failed()) return false;
  if (read.empty()) return Fail(error, PeakProblem::NoPeaks, 0, {});
  if (commaLine != 0 && allWhole) return Fail(error, PeakProblem::DecimalComma, commaLine, commaText);
  peaks = std::move(read);
  return true;
}

}  // namespace peakparse

namespace {

using peakparse::Fail;

// The format of a text, from its first line that is neither blank nor a comment.
bool TextFormat(std::string_view text, PeakFormat& format, size_t& headerLine, CPeakError& error) {
  format = PeakFormat::List;
  peakparse::CLines lines(text);
  std::string_view line;
  size_t number = 0;
  while (lines.Next(line, number, error)) {
    const std::string_view trimmed = peakparse::Trim(line);
    // MGF's comments (; ! / as well) are skipped too: a list or a table
    // opening with one is told of it when it is read.
    if (trimmed.empty() || peakparse::IsMgfComment(trimmed)) continue;
    if (trimmed == "BEGIN IONS" || peakparse::IsMgfParameter(trimmed)) {
      format = PeakFormat::Mgf;
      return true;
    }
    const size_t firstEnd = trimmed.find_first_of(" \t,;");
    if (peakparse::StartsLikeNumber(trimmed.substr(0, firstEnd))) return true;
    switch (peakparse::KindOfHeader(trimmed)) {
      case peakparse::HeaderKind::List:
        return true;
      case peakparse::HeaderKind::Table:
        format = PeakFormat::Table;
        headerLine = number;
        return true;
      case peakparse::HeaderKind::NoMz:
        return Fail(error, PeakProblem::NoMzColumn, number, trimmed);
    }
  }
  return !lines.Failed();
}

std::string ScanNumbersText(const std::vector<int64_t>& scans) {
  std::string text;
  for (const int64_t scan : scans) text += (text.empty() ? "" : ", ") + std::to_string(scan);
  return text;
}

// The chosen MS1 scans of an mzML or mzXML file, merged.
bool ReadSpectrum(const CSpectrumInput& input, const CPeakOptions& options, CPeakSource& source, CPeakError& error) {
  const PeakFormat format = input.format == SpectrumFormat::MzML ? PeakFormat::MzML : PeakFormat::MzXML;
  CScanSelection selection;
  selection.scans = options.scans;
  if (options.scans.empty()) selection.rt = options.rt;
  CSpectrumRead read = ReadSpectrumFile(input, selection);
  auto fail = [&](PeakProblem problem, std::string_view text) {
    error = CPeakError{problem, 0, peakparse::Quote(text, 200), {}, format};
    return false;
  };
  switch (read.fault) {
    case SpectrumFault::None:
      break;
    case SpectrumFault::Unreadable:
      return fail(PeakProblem::SpectrumDamaged, read.message);
    case SpectrumFault::Profile:
      return fail(PeakProblem::ProfileSpectrum, std::to_string(read.scan));
    case SpectrumFault::BadCentroid:
      return fail(PeakProblem::BadCentroid, std::to_string(read.scan));
    case SpectrumFault::NoScan:
      if (options.scans.empty() && options.rt) return fail(PeakProblem::NothingInWindow, RtWindowText(*options.rt));
      return fail(PeakProblem::NoScan, ScanNumbersText(options.scans));
    case SpectrumFault::NoModule:
      return fail(PeakProblem::NoSpectrumReader, read.message);
  }
  const size_t centroids = read.centroids.size();
  std::vector<CPeak> peaks =
      MergeCentroids(std::move(read.centroids), read.hasIntensity, options.mergeTolerance, options.mergePpm);
  if (peaks.empty()) return fail(PeakProblem::NoPeaks, {});
  source = CPeakSource{format, std::move(peaks), {}, read.scans, centroids};
  return true;
}

bool CannotRead(CPeakError& error, const CFileFault& fault) {
  error = CPeakError{PeakProblem::CannotRead, 0, {}, fault, {}};
  return false;
}

}  // namespace

bool ReadPeakValue(std::string_view text, double& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ReadPeakText(std::string_view text, std::vector<CPeak>& peaks, CPeakError& error, const CPeakOptions& options,
                  PeakFormat* format) {
  PeakFormat found = PeakFormat::List;
  size_t headerLine = 0;
  if (!TextFormat(text, found, headerLine, error)) return false;
  if (!options.scans.empty()) return Fail(error, PeakProblem::NotForFormat, 0, {});
  if (options.rt && found == PeakFormat::List) return Fail(error, PeakProblem::NoRetentionTime, 0, {});
  bool read = false;
  switch (found) {
    case PeakFormat::Table:
      read = peakparse::ReadTableText(text, headerLine, options, peaks, error);
      break;
    case PeakFormat::Mgf:
      read = peakparse::ReadMgfText(text, options, peaks, error);
      break;
    default:
      read = peakparse::ReadListText(text, options, peaks, error);
      break;
  }
  if (read && format) *format = found;
  if (!read) error.format = found;
  return read;
}

bool ReadPeakBytes(std::string_view bytes, const CPeakOptions& options, CPeakSource& source, CPeakError& error) {
  if (const std::optional<SpectrumFormat> spectrum = SpectrumFormatOf(bytes.substr(0, 4096))) {
    return ReadSpectrum(CSpectrumInput{*spectrum, -1, bytes}, options, source, error);
  }
  std::string text(bytes);
  CFileFault fault;
  if (!DecodeTextToGbk(text, fault)) return CannotRead(error, fault);
  PeakFormat format = PeakFormat::List;
  std::vector<CPeak> peaks;
  if (!ReadPeakText(text, peaks, error, options, &format)) return false;
  source = CPeakSource{format, std::move(peaks), std::move(text), 0, 0};
  return true;
}

bool ReadPeakSource(const std::string& path, const CPeakOptions& options, CPeakSource& source, CPeakError& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return CannotRead(error, CFileFault{errno});
  if (S_ISREG(st.st_mode)) {
    // A spectrum file is read where it stands (it may be far larger than a
    // text is allowed to be); without blocking, in case it was replaced by a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return CannotRead(error, CFileFault{errno});
    struct stat opened {};
    char head[4096];
    ssize_t n = -1;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) n = ::pread(fd, head, sizeof head, 0);
    if (n >= 0) {
      if (const std::optional<SpectrumFormat> spectrum =
              SpectrumFormatOf(std::string_view(head, static_cast<size_t>(n)))) {
        const bool ok = ReadSpectrum(CSpectrumInput{*spectrum, fd, {}}, options, source, error);
        ::close(fd);
        return ok;
      }
    }
    ::close(fd);
  }
  std::string bytes;
  CFileFault fault;
  if (!ReadFileBytes(path, bytes, fault, options.source)) return CannotRead(error, fault);
  return ReadPeakBytes(bytes, options, source, error);
}

bool ReadPeakFile(const std::string& path, std::vector<CPeak>& peaks, CPeakError& error, const CPeakOptions& options) {
  CPeakSource source;
  if (!ReadPeakSource(path, options, source, error)) return false;
  peaks = std::move(source.peaks);
  return true;
}

namespace {

// An object rather than a function, so that the merges inline it.
struct CCentroidBefore {
  bool operator()(const CCentroid& a, const CCentroid& b) const {
    return a.mz < b.mz || (a.mz == b.mz && a.intensity < b.intensity);
  }
};

// Sorts centroids that come as runs already in order (each scan's are sorted
// by m/z): neighbouring runs are merged until one is left, in linear passes.
void SortRuns(std::vector<CCentroid>& centroids) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < centroids.size(); ++i) {
    if (i == 0 || CCentroidBefore()(centroids[i], centroids[i - 1])) starts.push_back(i);
  }
  starts.push_back(centroids.size());
  while (starts.size() > 2) {
    std::vector<size_t> merged;
    for (size_t r = 0; r + 1 < starts.size(); r += 2) {
      merged.push_back(starts[r]);
      if (r + 2 < starts.size()) {
        std::inplace_merge(centroids.begin() + static_cast<std::ptrdiff_t>(starts[r]),
                           centroids.begin() + static_cast<std::ptrdiff_t>(starts[r + 1]),
                           centroids.begin() + static_cast<std::ptrdiff_t>(starts[r + 2]), CCentroidBefore());
      }
    }
    merged.push_back(centroids.size());
    starts = std::move(merged);
  }
}

}  // namespace

std::vector<CPeak> MergeCentroids(std::vector<CCentroid> centroids, bool hasIntensity, double tolerance, bool ppm) {
  SortRuns(centroids);
  std::vector<CPeak> peaks;
  size_t i = 0;
  while (i < centroids.size()) {
    // The mean is moved by each centroid's share of the weight, so that no
    // product of an intensity and an m/z can overflow.
    double centre = centroids[i].mz;
    double weight = 0;
    double intensity = 0;
    size_t unweighted = 0;
    const size_t first = i;
    for (; i < centroids.size(); ++i) {
      const CCentroid& c = centroids[i];
      const double width = ppm ? centre * tolerance * 1e-6 : tolerance;
      if (i > first && c.mz - centre > width) break;
      const double w = std::max(c.intensity, 0.0);
      intensity += c.intensity;
      if (w > 0) {
        weight += w;
        centre += w / weight * (c.mz - centre);
      } else if (weight == 0) {
        ++unweighted;
        centre += (c.mz - centre) / static_cast<double>(unweighted);
      }
    }
    peaks.push_back(CPeak{centre, hasIntensity ? intensity : 0, hasIntensity, 0});
  }
  return peaks;
}

bool ReadRtWindow(std::string_view text, CRtWindow& window) {
  // The dash between the ends: not a sign of the first, nor of an exponent.
  size_t dash = std::string_view::npos;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '-' && text[i - 1] != 'e' && text[i - 1] != 'E') {
      dash = i;
      break;
    }
  }
  if (dash == std::string_view::npos) return false;
  CRtWindow read;
  if (!ReadPeakValue(text.substr(0, dash), read.from) || !ReadPeakValue(text.substr(dash + 1), read.to)) return false;
  if (read.from < 0 || read.to < read.from) return false;
  window = read;
  return true;
}

std::string RtWindowText(const CRtWindow& window) {
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + 32, window.from).ptr;
  *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, window.to).ptr;
  return std::string(buffer, end);
}

}  // namespace combicalc
