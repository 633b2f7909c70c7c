#include "matchtable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "io/delimited.h"
#include "io/file.h"
#include "io/gbk.h"
#include "run/tablewriter.h"
#include "run/xlsxtable.h"
#include "texts.h"

namespace combicalc {
namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

// A table written row by row in one of the formats. The first row is the header.
class CTableWriter {
 public:
  CTableWriter(MatchTableFormat format, IReportSink& sink, std::string_view title)
      : m_format(format),
        m_sink(sink),
        m_title(title),
        m_xlsx(format == MatchTableFormat::Xlsx ? std::make_unique<CXlsxSheetWriter>(
                                                      [&sink](std::string_view bytes) {
                                                        sink.Write(bytes);
                                                        return true;
                                                      },
                                                      title)
                                                : nullptr) {}
  ~CTableWriter() { Flush(); }
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;

  // A text field.
  void Field(std::string_view text) { Cell(text, false); }
  // A number written as its decimal text (empty for none).
  void Number(std::string_view text) { Cell(text, true); }
  void EndRow() {
    if (m_xlsx) {
      if (m_header) {
        m_ok = m_xlsx->Begin(m_headerFields);
      } else {
        m_ok = m_xlsx->EndRow() && m_ok;
      }
    } else if (m_format == MatchTableFormat::Html) {
      m_buffer += m_header ? "</tr></thead>\n<tbody>\n" : "</tr>\n";
    } else {
      m_buffer += '\n';
    }
    m_header = false;
    m_first = true;
    if (m_buffer.size() >= kFlushBytes) Flush();
  }
  // Ends the table; false when the workbook could not be made.
  bool Finish() {
    if (m_xlsx) {
      if (m_header) m_ok = m_xlsx->Begin(m_headerFields);
      m_ok = m_xlsx->Finish() && m_ok;
    } else if (m_format == MatchTableFormat::Html) {
      m_buffer += "</tbody>\n</table>\n</body>\n</html>\n";
    }
    Flush();
    return m_ok;
  }

 private:
  void Cell(std::string_view text, bool number) {
    if (m_xlsx) {
      if (m_header) {
        m_headerFields.emplace_back(text);
      } else if (number) {
        m_xlsx->Number(text);
      } else {
        m_xlsx->Text(text);
      }
    } else if (m_format == MatchTableFormat::Html) {
      if (m_header && m_first) StartPage();
      if (m_first) m_buffer += "<tr>";
      m_buffer += m_header ? "<th>" : number ? "<td class=\"n\">" : "<td>";
      AppendHtmlText(m_buffer, text);
      m_buffer += m_header ? "</th>" : "</td>";
    } else {
      AppendField(m_buffer, text, m_format, m_first);
    }
    m_first = false;
  }
  void StartPage() {
    m_buffer += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendHtmlText(m_buffer, m_title);
    m_buffer +=
        "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:2px 6px;"
        "white-space:nowrap}th{background:#eee;position:sticky;top:0}td.n{text-align:right}</style>\n"
        "</head>\n<body>\n<table>\n<thead>";
  }
  static void AppendHtmlText(std::string& out, std::string_view text) {
    for (const char c : text) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          out += c;
      }
    }
  }
  void Flush() {
    if (!m_buffer.empty()) m_sink.Write(m_buffer);
    m_buffer.clear();
  }

  MatchTableFormat m_format;
  IReportSink& m_sink;
  std::string m_title;
  std::unique_ptr<CXlsxSheetWriter> m_xlsx;
  std::vector<std::string> m_headerFields;
  std::string m_buffer;
  bool m_header = true;
  bool m_first = true;
  bool m_ok = true;
};

// Numbers and formulas are almost always ASCII, which is the same in UTF-8:
// only other text goes through the converter.
std::string Utf8Of(std::string_view gbk) {
  for (const char c : gbk) {
    if (static_cast<unsigned char>(c) >= 0x80) return GbkToUtf8(gbk);
  }
  return std::string(gbk);
}

// The product's columns: row, product number, formula, mass.
void ProductFields(CTableWriter& w, const CLibraryMasses& library, int32_t row, double mass) {
  w.Number(std::to_string(row));
  w.Field(Utf8Of(library.ProductNumber(row)));
  w.Field(Utf8Of(library.Formula(row)));
  w.Number(FormatFixed(mass, 6));
}

void PartFields(CTableWriter& w, const CLibraryMasses& library, int32_t row) {
  for (int p = 0; p < library.Result().Parts(); ++p) w.Field(Utf8Of(library.PartText(row, p)));
}

void PeakFields(CTableWriter& w, const CPeak& peak) {
  w.Number(FormatShortest(peak.mz));
  w.Number(peak.hasIntensity ? FormatShortest(peak.intensity) : std::string());
}

}  // namespace

std::optional<MatchTableFormat> MatchTableFormatOfName(std::string_view path) {
  if (FileNameEndsWith(path, ".csv")) return MatchTableFormat::Csv;
  if (FileNameEndsWith(path, ".tsv") || FileNameEndsWith(path, ".txt")) return MatchTableFormat::Tsv;
  if (FileNameEndsWith(path, ".xlsx")) return MatchTableFormat::Xlsx;
  if (FileNameEndsWith(path, ".html") || FileNameEndsWith(path, ".htm")) return MatchTableFormat::Html;
  return std::nullopt;
}

std::string_view MatchTableEndings() { return ".csv, .tsv, .txt, .xlsx, .html or .htm"; }

MatchTableFormat TableFormatFor(std::string_view path) {
  return MatchTableFormatOfName(path).value_or(MatchTableFormat::Tsv);
}

std::string FormatFixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string FormatShortest(double value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

void AppendField(std::string& line, std::string_view field, MatchTableFormat format, bool first) {
  if (!first) line += format == MatchTableFormat::Csv ? ',' : '\t';
  if (format == MatchTableFormat::Tsv) {
    for (const char c : field) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return;
  }
  AppendDelimitedField(line, field, ',');
}

CMatchReport MatchPeakList(const CMassIndex& index, std::vector<CPeak> peaks, std::vector<const CIon*> ions,
                           const CTolerance& tolerance, bool listMissing) {
  CMatchReport report;
  report.peaks = std::move(peaks);
  report.ions = std::move(ions);
  report.tolerance = tolerance;
  MatchPeaks(index, report.peaks, report.ions, tolerance, report.matches);
  report.unmatched = UnmatchedPeaks(report.peaks.size(), report.matches);
  if (listMissing) report.missing = MissingRows(index, report.matches);
  return report;
}

bool WriteMatchTable(const CMassIndex& index, const CMatchReport& report, MatchTableFormat format, IReportSink& sink) {
  const CLibraryMasses& library = index.Masses();
  CTableWriter w(format, sink, mstext::kMatchSheet);
  for (std::string_view column : mstext::kMatchColumns) w.Field(column);
  for (int p = 1; p <= library.Result().Parts(); ++p) w.Field(std::string(mstext::kPartColumn) + std::to_string(p));
  w.EndRow();

  size_t next = 0;
  for (uint32_t p = 0; p < report.peaks.size(); ++p) {
    const CPeak& peak = report.peaks[p];
    if (next == report.matches.size() || report.matches[next].peak != p) {
      w.Field(mstext::kUnmatched);
      PeakFields(w, peak);
      w.EndRow();
      continue;
    }
    for (; next < report.matches.size() && report.matches[next].peak == p; ++next) {
      const CMatch& m = report.matches[next];
      const CIon& ion = *report.ions[m.ion];
      w.Field(mstext::kMatched);
      PeakFields(w, peak);
      w.Field(ion.ascii);
      w.Number(FormatFixed(m.mz, 6));
      w.Number(FormatFixed(m.errorPpm, 2));
      ProductFields(w, library, m.row, library.Mass(m.row).value_or(0));
      PartFields(w, library, m.row);
      w.EndRow();
    }
  }
  for (const int32_t row : report.missing) {
    w.Field(mstext::kMissing);
    for (int k = 0; k < 5; ++k) w.Field({});
    ProductFields(w, library, row, library.Mass(row).value_or(0));
    PartFields(w, library, row);
    w.EndRow();
  }
  return w.Finish();
}

bool WriteIsobarTable(const CMassIndex& index, const CIsobars& isobars, const CIon& ion, MatchTableFormat format,
                      IReportSink& sink) {
  const CLibraryMasses& library = index.Masses();
  CTableWriter w(format, sink, mstext::kIsobarSheet);
  for (std::string_view column : mstext::kIsobarColumns) w.Field(column);
  w.EndRow();
  const CIsobarGroups& g = isobars.groups;
  for (size_t k = 0; k < g.Count(); ++k) {
    const std::string group = std::to_string(k + 1);
    const std::string size = std::to_string(g.starts[k + 1] - g.starts[k]);
    for (uint32_t i = g.starts[k]; i < g.starts[k + 1]; ++i) {
      const size_t position = g.positions[i];
      w.Number(group);
      w.Number(size);
      w.Field(ion.ascii);
      w.Number(FormatFixed(ion.Mz(index.MassAt(position)), 6));
      ProductFields(w, library, index.RowAt(position), index.MassAt(position));
      w.EndRow();
    }
  }
  return w.Finish();
}

}  // namespace combicalc
