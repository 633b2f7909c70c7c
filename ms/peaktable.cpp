// Peak tables with a header that names their columns, as feature finders and
// spreadsheet programs export them.

#include <algorithm>
#include <optional>

#include "peakparse.h"

namespace combicalc::peakparse {
namespace {

// The separator of a table's fields; Blanks: runs of blanks and tabs.
enum class Separator { Tab, Semicolon, Comma, Blanks };

Separator SeparatorOf(std::string_view header) {
  if (header.find('\t') != std::string_view::npos) return Separator::Tab;
  if (header.find(';') != std::string_view::npos) return Separator::Semicolon;
  if (header.find(',') != std::string_view::npos) return Separator::Comma;
  return Separator::Blanks;
}

// Cuts a line into its fields, each without the blanks around it; a field in
// double quotes may hold the separator, and "" stands for one quote. Returns
// false for a quote that is not closed or is followed by more than blanks.
bool SplitFields(std::string_view line, Separator separator, std::vector<std::string>& fields) {
  fields.clear();
  if (separator == Separator::Blanks) {
    size_t i = 0;
    for (;;) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) return true;
      const size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      fields.emplace_back(line.substr(start, i - start));
    }
  }
  const char mark = separator == Separator::Tab ? '\t' : separator == Separator::Semicolon ? ';' : ',';
  size_t i = 0;
  for (;;) {
    while (i < line.size() && line[i] != mark && IsBlank(line[i])) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i == line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && line[i] != mark && IsBlank(line[i])) ++i;
      if (i < line.size() && line[i] != mark) return false;
    } else {
      const size_t end = std::min(line.find(mark, i), line.size());
      field = std::string(Trim(line.substr(i, end - i)));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i == line.size()) return true;
    ++i;  // the separator
  }
}

enum class Column { Other, Mz, Intensity, Rt };

struct CColumnName {
  Column column = Column::Other;
  bool seconds = false;    // Rt: the unit says seconds
  bool preferred = false;  // Intensity: "intensity", which goes before "area"
};

// What a header field names: lower case, without a unit in brackets or
// parentheses ("RT (min)", "rt [s]").
CColumnName NameOf(std::string_view field) {
  std::string name;
  for (const char c : field) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string unit;
  if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
    const size_t open = name.find_last_of(name.back() == ')' ? '(' : '[');
    if (open != std::string::npos) {
      unit = std::string(Trim(std::string_view(name).substr(open + 1, name.size() - open - 2)));
      name = std::string(Trim(std::string_view(name).substr(0, open)));
    }
  }
  if (name == "m/z" || name == "mz" || name == "row m/z") return {Column::Mz};
  if (name == "intensity" || name == "area") return {Column::Intensity, false, name == "intensity"};
  if (name == "rt" || name == "retention time" || name == "row retention time") {
    return {Column::Rt, unit == "s" || unit == "sec" || unit == "second" || unit == "seconds"};
  }
  return {};
}

// The columns a header picks; npos where it names none.
struct CColumns {
  size_t count = 0;
  size_t mz = std::string::npos;
  size_t intensity = std::string::npos;
  size_t rt = std::string::npos;
  bool rtSeconds = false;
  bool intensityPreferred = false;  // named "intensity" rather than "area"
};

CColumns ColumnsOf(const std::vector<std::string>& fields) {
  CColumns c;
  c.count = fields.size();
  for (size_t i = 0; i < fields.size(); ++i) {
    const CColumnName name = NameOf(fields[i]);
    switch (name.column) {
      case Column::Mz:
        if (c.mz == std::string::npos) c.mz = i;
        break;
      case Column::Intensity:
        if (c.intensity == std::string::npos || (name.preferred && !c.intensityPreferred)) {
          c.intensity = i;
          c.intensityPreferred = name.preferred;
        }
        break;
      case Column::Rt:
        if (c.rt == std::string::npos) {
          c.rt = i;
          c.rtSeconds = name.seconds;
        }
        break;
      case Column::Other:
        break;
    }
  }
  return c;
}

}  // namespace

HeaderKind KindOfHeader(std::string_view line) {
  const Separator separator = SeparatorOf(line);
  std::vector<std::string> fields;
  if (!SplitFields(line, separator, fields)) return HeaderKind::List;
  const CColumns c = ColumnsOf(fields);
  const bool named = c.mz != std::string::npos || c.intensity != std::string::npos || c.rt != std::string::npos;
  if (c.mz == std::string::npos) {
    // A delimited header of many columns is a table whatever it names; a
    // line of words may be a title above a list.
    return named || (separator != Separator::Blanks && fields.size() > 2) ? HeaderKind::NoMz : HeaderKind::List;
  }
  // "m/z" alone, or followed by the intensity or a column it does not name,
  // is a list as it always was.
  if (c.mz == 0 && fields.size() <= 2 && c.rt == std::string::npos) return HeaderKind::List;
  return HeaderKind::Table;
}

bool ReadTableText(std::string_view text, size_t headerLine, const CPeakOptions& options, std::vector<CPeak>& peaks,
                   CPeakError& error) {
  CLines lines(text);
  std::string_view line;
  size_t number = 0;
  while (number < headerLine && lines.Next(line, number, error)) {
  }
  if (lines.Failed()) return false;
  const Separator separator = SeparatorOf(Trim(line));
  std::vector<std::string> header;
  if (!SplitFields(Trim(line), separator, header)) return Fail(error, PeakProblem::NotNumber, number, line);
  const CColumns c = ColumnsOf(header);
  if (options.rt && c.rt == std::string::npos) return Fail(error, PeakProblem::NoRetentionTime, headerLine, {});
  const size_t needed = std::max(c.mz, options.rt ? c.rt : 0) + 1;

  std::vector<CPeak> read;
  size_t rows = 0;
  // Decimal commas in a comma-separated table: whether every m/z so far is
  // whole, and the first row.
  bool allWhole = true;
  size_t firstRow = 0;
  std::string firstText;
  std::vector<std::string> fields;
  while (lines.Next(line, number, error)) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (!SplitFields(trimmed, separator, fields)) return Fail(error, PeakProblem::NotNumber, number, trimmed);
    if (fields.size() > c.mz && separator == Separator::Comma && !options.decimalComma) {
      allWhole = allWhole && IsWholeNumber(fields[c.mz]);
      if (firstRow == 0 && fields.size() > c.mz + 1) {
        firstRow = number;
        firstText = fields[c.mz] + "," + fields[c.mz + 1];
      }
    }
    if (fields.size() > c.count) {
      if (firstRow != 0 && allWhole) return Fail(error, PeakProblem::DecimalComma, firstRow, firstText);
      return Fail(error, PeakProblem::ExtraValue, number, fields[c.count]);
    }
    if (fields.size() < needed || fields[c.mz].empty()) {
      const size_t missing = fields.size() <= c.mz || fields[c.mz].empty() ? c.mz : c.rt;
      return Fail(error, PeakProblem::MissingValue, number, header[missing]);
    }
    ++rows;
    CPeak peak;
    peak.line = number;
    double mz = 0;
    if (!ReadNumber(fields[c.mz], options.decimalComma, number, mz, error)) {
      // "160,10834" in a table separated by tabs or semicolons.
      std::string point = fields[c.mz];
      std::replace(point.begin(), point.end(), ',', '.');
      if (!options.decimalComma && point != fields[c.mz] && ReadPeakValue(point, mz)) {
        return Fail(error, PeakProblem::DecimalComma, number, fields[c.mz]);
      }
      return false;
    }
    if (mz <= 0) return Fail(error, PeakProblem::NotPositive, number, fields[c.mz]);
    peak.mz = mz;
    if (c.intensity < fields.size() && !fields[c.intensity].empty()) {
      if (!ReadNumber(fields[c.intensity], options.decimalComma, number, peak.intensity, error)) return false;
      peak.hasIntensity = true;
    }
    if (options.rt) {
      if (fields[c.rt].empty()) return Fail(error, PeakProblem::MissingValue, number, header[c.rt]);
      double rt = 0;
      if (!ReadNumber(fields[c.rt], options.decimalComma, number, rt, error)) return false;
      if (!options.rt->Holds(c.rtSeconds ? rt / 60 : rt)) continue;
    }
    read.push_back(peak);
  }
  if (lines.Failed()) return false;
  if (rows == 0) return Fail(error, PeakProblem::NoPeaks, 0, {});
  if (firstRow != 0 && allWhole) return Fail(error, PeakProblem::DecimalComma, firstRow, firstText);
  if (read.empty()) return Fail(error, PeakProblem::NothingInWindow, 0, RtWindowText(*options.rt));
  peaks = std::move(read);
  return true;
}

}  // namespace combicalc::peakparse
