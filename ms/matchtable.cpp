/*
 * Turns match, coverage, isobar and plain cell tables into bytes for an IReportSink. A table
 * function passes its cells one at a time to CTableWriter, which takes the cells before the first
 * EndRow as the header, formats later ones by kind and passes the text on in large blocks; a
 * workbook goes through CXlsxSheetWriter instead. Finish must come last, since it closes the page
 * or workbook and gives the result. Library text is converted from GBK on the way in. Isobar
 * tables in TSV or CSV bypass the writer and build their lines directly, so both routes must
 * format cells alike.
 */
#include "matchtable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "io/delimited.h"
#include "io/file.h"
#include "io/gbk.h"
#include "io/textsink.h"
#include "run/tablewriter.h"
#include "run/xlsxtable.h"
#include "texts.h"

namespace combicalc {
namespace {

// The size is tested only after a whole row, so a block handed to the sink can exceed this by part
// of a row.
constexpr size_t kFlushBytes = size_t{1} << 20;

// A table written row by row in one of the formats. The first row is the header.
class CTableWriter {
 public:
  // The sink is kept by reference, here and in the workbook's callback, so it must outlive the
  // writer.
  CTableWriter(MatchTableFormat format, IReportSink& sink, std::string_view title)
      : m_format(format),
        m_sink(sink),
        m_title(title),
        m_xlsx(format == MatchTableFormat::Xlsx ? std::make_unique<CXlsxSheetWriter>(
                                                      [&sink](std::string_view bytes) {
                                                        sink.Write(bytes);
                                                        // The callback reports success whatever the sink
                                                        // did, so m_ok reflects the workbook writer's own
                                                        // results and not a failed write.
                                                        return true;
                                                      },
                                                      title)
                                                : nullptr) {}
  // Sends on what is still buffered when Finish was not reached. After Finish the buffer is empty
  // and this does nothing.
  ~CTableWriter() { Flush(); }
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;

  // A text field.
  void Field(std::string_view text) { Cell(text, false); }
  // A number written as its decimal text (empty for none).
  void Number(std::string_view text) { Cell(text, true); }
  // The first call ends the header and switches the writer to data rows for good. A workbook takes
  // its header as one list, so those cells are collected by Cell and handed over here.
  void EndRow() {
    if (m_xlsx) {
      if (m_header) {
        m_ok = m_xlsx->Begin(m_headerFields);
      } else {
        // EndRow stands before m_ok so that it runs even after an earlier failure; the other order
        // would skip it. Once false, m_ok stays false.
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
      // m_header is still set when no row was ended. The workbook is then begun here, because
      // Finish needs one that has been started.
      if (m_header) m_ok = m_xlsx->Begin(m_headerFields);
      m_ok = m_xlsx->Finish() && m_ok;
    } else if (m_format == MatchTableFormat::Html) {
      m_buffer += "</tbody>\n</table>\n</body>\n</html>\n";
    }
    Flush();
    return m_ok;
  }

 private:
  // The one place where a cell's kind, the header state and the format meet. number only affects
  // data cells: a number cell in the workbook, the right-aligned class in a page, and no
  // spreadsheet protection in a CSV. Header cells ignore it.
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
      // The page's opening waits for the first header cell, so nothing is written for a page
      // before a cell arrives.
      if (m_header && m_first) StartPage();
      if (m_first) m_buffer += "<tr>";
      m_buffer += m_header ? "<th>" : number ? "<td class=\"n\">" : "<td>";
      AppendHtmlEscaped(m_buffer, text);
      m_buffer += m_header ? "</th>" : "</td>";
    } else {
      // Header names are passed as plain fields, not as text, so a CSV never wraps them in a
      // formula.
      AppendField(m_buffer, text, m_format, m_first, !number && !m_header);
    }
    m_first = false;
  }
  void StartPage() {
    m_buffer += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendHtmlEscaped(m_buffer, m_title);
    m_buffer +=
        "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:2px 6px;"
        "white-space:nowrap}th{background:#eee;position:sticky;top:0}td.n{text-align:right}</style>\n"
        "</head>\n<body>\n<table>\n<thead>";
  }
  void Flush() {
    // A workbook never fills m_buffer, so for that format this writes nothing.
    if (!m_buffer.empty()) m_sink.Write(m_buffer);
    m_buffer.clear();
  }

  MatchTableFormat m_format;
  IReportSink& m_sink;
  std::string m_title;
  // Set for Xlsx and null for the other formats; the methods test this pointer instead of the
  // format.
  std::unique_ptr<CXlsxSheetWriter> m_xlsx;
  std::vector<std::string> m_headerFields;
  std::string m_buffer;
  bool m_header = true;
  // True until a row has its first cell. It decides whether a separator is due and whether a page
  // row needs its opening tag.
  bool m_first = true;
  bool m_ok = true;
};

// Numbers and formulas are almost always ASCII, which is the same in UTF-8:
// only other text goes through the converter.
std::string Utf8Of(std::string_view gbk) {
  for (const char c : gbk) {
    // The cast matters where char is signed: a byte such as 0xB0 would be negative there and never
    // reach 0x80. One such byte sends the whole string through the converter.
    if (static_cast<unsigned char>(c) >= 0x80) return GbkToUtf8(gbk);
  }
  return std::string(gbk);
}

// The product's columns: row, product number, formula (Hill order), mass.
void ProductFields(CTableWriter& w, const CLibraryMasses& library, int32_t row, double mass) {
  // Writes exactly four cells. WriteMatchTable subtracts that 4 to find how many cells to pad, so
  // a column added here must be counted there too.
  w.Number(std::to_string(row));
  w.Field(Utf8Of(library.ProductNumber(row)));
  w.Field(Utf8Of(library.HillFormula(row)));
  w.Number(FormatFixed(mass, 6));
}

void PartFields(CTableWriter& w, const CLibraryMasses& library, int32_t row) {
  // Parts are numbered from 0 here but from 1 in the header names; both loops cover Parts()
  // columns and must stay in step.
  for (int p = 0; p < library.Result().Parts(); ++p) w.Field(Utf8Of(library.PartText(row, p)));
}

// The same for a side product (side above 0) of row: it has no row of its own.
void ProductFields(CTableWriter& w, const CMatchReport& report, const CLibraryMasses& library, int32_t row,
                   uint32_t side) {
  if (side == 0) {
    ProductFields(w, library, row, library.Mass(row).value_or(0));
    return;
  }
  // A side above 0 is only valid in a report whose sides are set, as they are dereferenced here
  // untested.
  const CSideProducts& sides = *report.sides;
  w.Number({});
  w.Field(Utf8Of(sides.ProductNumber(row, side)));
  w.Field(Utf8Of(sides.HillFormula(row, side)));
  w.Number(FormatFixed(sides.Mass(row, side).value_or(0), 6));
}

void PartFields(CTableWriter& w, const CMatchReport& report, const CLibraryMasses& library, int32_t row,
                uint32_t side) {
  if (side == 0) {
    PartFields(w, library, row);
    return;
  }
  for (int p = 0; p < library.Result().Parts(); ++p) w.Field(Utf8Of(report.sides->PartText(row, side, p)));
}

// A report that looked for side products has their columns after the parts:
// what was changed and the parent's row, empty for other rows.
void SideFields(CTableWriter& w, const CMatchReport& report, int32_t row, uint32_t side) {
  // The header adds the side columns under the same condition. Testing anything else here would
  // shift cells against their headings.
  if (!report.sides) return;
  w.Field(side == 0 ? std::string() : Utf8Of(report.sides->ChangeText(row, side)));
  w.Number(side == 0 ? std::string() : std::to_string(row));
}

void PeakFields(CTableWriter& w, const CPeak& peak) {
  w.Number(FormatShortest(peak.mz));
  // A peak without intensity gets an empty cell, which keeps it distinct from a measured 0.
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

bool IsPlainDecimal(std::string_view text) {
  size_t i = text.starts_with('-') ? 1 : 0;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // Needs at least one digit, and a leading 0 must be the only digit before the point. "007" has
  // three digits starting with 0 and fails, "0.5" has one and passes, and "-" has none and fails.
  if (i == digits || (text[digits] == '0' && i - digits > 1)) return false;
  if (i == text.size()) return true;
  // Anything after the digits must be a point with something behind it, so "1E11" stops at the E
  // and "5." at its end.
  if (text[i] != '.' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool WriteCellTable(const std::vector<std::string>& header, size_t rows,
                    const std::function<void(size_t row, std::vector<std::string>& cells)>& cells,
                    MatchTableFormat format, bool bom, std::string_view title, IReportSink& sink) {
  // The mark goes straight to the sink, ahead of the writer's buffered text, and so is the first
  // thing written.
  if (bom && format == MatchTableFormat::Csv) sink.Write("\xEF\xBB\xBF");
  CTableWriter w(format, sink, title);
  for (const std::string& column : header) w.Field(column);
  w.EndRow();
  std::vector<std::string> fields;
  for (size_t r = 0; r < rows; ++r) {
    // The vector is reused between rows and emptied first, so the callback only has to append. The
    // number of cells it adds is not compared with the header.
    fields.clear();
    cells(r, fields);
    for (const std::string& field : fields) {
      if (IsPlainDecimal(field)) {
        w.Number(field);
      } else {
        w.Field(field);
      }
    }
    w.EndRow();
  }
  return w.Finish();
}

std::string_view MatchTableEndings() { return ".csv, .tsv, .txt, .xlsx, .html or .htm"; }

MatchTableFormat TableFormatFor(std::string_view path) {
  return MatchTableFormatOfName(path).value_or(MatchTableFormat::Tsv);
}

std::string FormatFixed(double value, int decimals) {
  // As printf's %.*f writes it (to_chars is bound to the same text), without
  // its cost: the tables write a million of them.
  char buffer[352];
  // The largest double has 309 digits before the point; with a sign, the point and 41 decimals
  // that fills the 352 bytes exactly. More decimals can make to_chars report an error, and
  // snprintf then writes within the same buffer.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
  }
  return std::string(buffer, r.ptr);
}

void AppendFixed(std::string& out, double value, int decimals) {
  // |value| × 10^decimals rounded to an integer gives the digits, unless that
  // product's own rounding could move it across a half: below 10¹³ it is off
  // by at most 0.001, so a fraction farther than 0.01 from one half rounds as
  // the exact value does. Near a half (0.125 to 2 decimals is exactly one),
  // and for whole numbers, FormatFixed decides.
  static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  // The range of decimals is tested before it indexes kScale. The limit on value shrinks as
  // decimals grow, to 10⁷ at 6 decimals, so the scaled number stays below 10¹³. NaN and infinity
  // fail the comparison and go to FormatFixed.
  if (decimals >= 1 && decimals <= 6 && std::abs(value) < 1e13 / kScale[decimals]) {
    const double scaled = std::abs(value) * kScale[decimals];
    const double fraction = scaled - std::floor(scaled);
    if (std::abs(fraction - 0.5) > 0.01) {
      // Rounding before the split lets a carry reach the whole part. For 9.999 to 2 decimals,
      // scaled is 999.9 and units becomes 1000, which splits into 10 and 00 and gives "10.00".
      auto units = static_cast<uint64_t>(std::floor(scaled) + (fraction > 0.5 ? 1 : 0));
      const auto scale = static_cast<uint64_t>(kScale[decimals]);
      char buffer[40];
      char* end = buffer;
      // signbit rather than a test below 0 keeps the minus of a value that rounds to zero: -0.001
      // to 2 decimals gives "-0.00", as printf does.
      if (std::signbit(value)) *end++ = '-';
      end = std::to_chars(end, buffer + sizeof buffer, units / scale).ptr;
      *end++ = '.';
      units %= scale;
      // Filled from the last digit backwards so that leading zeros of the fraction survive: 305
      // units at scale 100 leave 5, written as "05" after "3.".
      for (int i = decimals - 1; i >= 0; --i) {
        end[i] = static_cast<char>('0' + units % 10);
        units /= 10;
      }
      out.append(buffer, end + decimals);
      return;
    }
  }
  out += FormatFixed(value, decimals);
}

std::string FormatShortest(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and its error code is not tested.
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

void AppendField(std::string& line, std::string_view field, MatchTableFormat format, bool first, bool text) {
  if (!first) line += format == MatchTableFormat::Csv ? ',' : '\t';
  // The text flag has no effect in a TSV: a field is never quoted or wrapped there, only its tabs
  // and line ends are replaced.
  if (format == MatchTableFormat::Tsv) {
    for (const char c : field) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return;
  }
  if (text) {
    AppendSpreadsheetText(line, field, ',');
  } else {
    AppendDelimitedField(line, field, ',');
  }
}

// Walks peaks and matches together in one pass, which relies on matches being sorted by peak. One
// peak can yield an isotope row, match rows, both, or a single unmatched row.
bool WriteMatchTable(const CMassIndex& index, const CMatchReport& report, MatchTableFormat format, IReportSink& sink) {
  const CLibraryMasses& library = index.Masses();
  CTableWriter w(format, sink, mstext::kMatchSheet);
  for (std::string_view column : mstext::kMatchColumns) w.Field(column);
  for (int p = 1; p <= library.Result().Parts(); ++p) w.Field(std::string(mstext::kPartColumn) + std::to_string(p));
  if (report.sides) {
    for (std::string_view column : mstext::kSideColumns) w.Field(column);
  }
  w.EndRow();

  const auto charge = [&](uint32_t p) {
    // An unknown charge, stored as 0, gives an empty cell, and so does a peak beyond the end of
    // charges.
    return p < report.charges.size() && report.charges[p] != 0 ? std::to_string(report.charges[p]) : std::string();
  };
  // The ion's columns: ion, its m/z, the errors in ppm and mDa.
  const auto ionFields = [&](uint32_t ion, double mz, double observed) {
    w.Field(report.ions[ion]->ascii);
    w.Number(FormatFixed(mz, 6));
    // Both errors are observed minus calculated. For an ion at 500 seen at 500.001 this gives 2.00
    // ppm, and the next cell 1.000 mDa.
    w.Number(FormatFixed((observed - mz) / mz * 1e6, 2));
    w.Number(FormatFixed((observed - mz) * 1e3, 3));
  };
  // The first match not yet written. With matches for peaks 0, 0 and 2, peak 0 moves it to 2, peak
  // 1 finds a match of another peak there and is written as unmatched, and peak 2 takes the last.
  size_t next = 0;
  for (uint32_t p = 0; p < report.peaks.size(); ++p) {
    const CPeak& peak = report.peaks[p];
    const bool isotope = p < report.isotopes.size() && report.isotopes[p].shift != 0;
    if (isotope) {
      const CIsotopeLabel& label = report.isotopes[p];
      w.Field(mstext::kIsotope);
      PeakFields(w, peak);
      ionFields(label.ion, label.mz, peak.mz);
      // An isotope label has no candidate count, rank or score; the empty cells hold those columns
      // so that charge and product line up with the match rows.
      w.Field({});
      w.Field({});
      // Only a positive shift needs its sign added, since to_string writes the minus itself.
      w.Field("M" + std::string(label.shift > 0 ? "+" : "") + std::to_string(label.shift));
      w.Field({});
      w.Number(charge(p));
      ProductFields(w, report, library, label.row, label.side);
      PartFields(w, report, library, label.row, label.side);
      SideFields(w, report, label.row, label.side);
      w.EndRow();
    }
    if (next == report.matches.size() || report.matches[next].peak != p) {
      // A peak explained by its label alone is already written and must not appear again as
      // unmatched.
      if (isotope) continue;
      w.Field(mstext::kUnmatched);
      PeakFields(w, peak);
      w.EndRow();
      continue;
    }
    for (; next < report.matches.size() && report.matches[next].peak == p; ++next) {
      const CMatch& m = report.matches[next];
      w.Field(m.side == 0 ? mstext::kMatched : mstext::kSide);
      PeakFields(w, peak);
      ionFields(m.ion, m.mz, peak.mz);
      w.Number(std::to_string(m.candidates));
      w.Number(std::to_string(m.rank));
      w.Field("M");
      // A negative score means there was no isotope pattern to compare, so the cell is left empty
      // instead of showing a number.
      w.Number(m.isotopeScore >= 0 ? FormatFixed(m.isotopeScore, 2) : std::string());
      w.Number(charge(p));
      ProductFields(w, report, library, m.row, m.side);
      PartFields(w, report, library, m.row, m.side);
      SideFields(w, report, m.row, m.side);
      w.EndRow();
    }
  }
  // A match row writes 12 cells before its product's four, so kMatchColumns has to hold 16 names
  // for the padded rows below to line up. The status cell is the first of the 12, which is why the
  // padding starts at 1.
  const size_t before = std::size(mstext::kMatchColumns) - 4;  // the columns before the product's
  for (const int32_t row : report.missing) {
    w.Field(mstext::kMissing);
    for (size_t k = 1; k < before; ++k) w.Field({});
    ProductFields(w, library, row, library.Mass(row).value_or(0));
    PartFields(w, library, row);
    SideFields(w, report, row, 0);
    w.EndRow();
  }
  for (const int32_t row : report.unmakeable) {
    w.Field(mstext::kCannotMake);
    for (size_t k = 1; k < before; ++k) w.Field({});
    // Written out instead of calling ProductFields, because such a row takes Formula in place of
    // the Hill formula and leaves the mass empty. It must still fill the same four columns.
    w.Number(std::to_string(row));
    w.Field(Utf8Of(library.ProductNumber(row)));
    w.Field(Utf8Of(library.Formula(row)));
    w.Number({});
    PartFields(w, library, row);
    SideFields(w, report, row, 0);
    w.EndRow();
  }
  return w.Finish();
}

bool WriteCoverageTable(const CMassIndex& index, const CMatchReport& report, const CCoverage& coverage,
                        MatchTableFormat format, IReportSink& sink) {
  const CLibraryMasses& library = index.Masses();
  CTableWriter w(format, sink, mstext::kCoverageSheet);
  for (std::string_view column : mstext::kCoverageColumns) w.Field(column);
  for (int p = 1; p <= library.Result().Parts(); ++p) w.Field(std::string(mstext::kPartColumn) + std::to_string(p));
  w.EndRow();
  for (int32_t row = 1; row <= library.RowCount(); ++row) {
    // Rows count from 1 and the vector from 0, so coverage.rows needs an entry for every row of
    // the library.
    const CCoverageRow& c = coverage.rows[static_cast<size_t>(row - 1)];
    const bool made = c.status != CoverageStatus::CannotMake;
    const bool seen = c.status == CoverageStatus::SeenUnique || c.status == CoverageStatus::SeenShared;
    w.Field(mstext::CoverageStatusText(c.status));
    w.Number(std::to_string(row));
    w.Field(Utf8Of(library.ProductNumber(row)));
    w.Field(Utf8Of(made ? library.HillFormula(row) : library.Formula(row)));
    w.Number(made ? FormatFixed(library.Mass(row).value_or(0), 6) : std::string());
    std::string ions;
    // The seen ions are bits of a 32-bit mask, and shifting by 32 or more would be undefined, so
    // ions past the 32nd are not listed. A mask of 5 names ions 0 and 2.
    for (size_t i = 0; i < report.ions.size() && i < 32; ++i) {
      if (c.ions & (1u << i)) ions += (ions.empty() ? "" : " ") + std::string(report.ions[i]->ascii);
    }
    w.Field(ions);
    // Empty for a product that was not seen, since 0.00 would read as a perfect match.
    w.Number(seen ? FormatFixed(c.bestPpm, 2) : std::string());
    w.Number(seen ? FormatShortest(c.intensity) : std::string());
    w.Number(made ? std::to_string(c.sameFormula) : std::string());
    w.Number(made ? std::to_string(c.neighbours) : std::string());
    PartFields(w, library, row);
    w.EndRow();
  }
  return w.Finish();
}

namespace {

// The Hill formulas of the isobar table's formulas, made as they are asked
// for: a formula's own, then its nearest neighbour's, which is the formula
// just before or after it, so that three kept cover them.
class CIsobarHill {
 public:
  CIsobarHill(const CMassIndex& index, const CIsobars& isobars) : m_index(index), m_isobars(isobars) {}
  // Each formula has one possible slot, its number modulo 3. Formulas 3, 4 and 5 fall in slots 0,
  // 1 and 2, so asking for a neighbour does not push out the current one. The returned reference
  // holds its text only until another formula with the same remainder is asked for.
  const std::string& Of(uint32_t formula) {
    Slot& slot = m_slots[formula % m_slots.size()];
    if (slot.formula != formula) {
      slot.formula = formula;
      // All products of a formula share its Hill text, so the first one stands for them.
      const uint32_t position = m_isobars.positions[m_isobars.formulas[formula].first];
      slot.text = m_index.Masses().HillFormula(m_index.RowAt(position));
    }
    return slot.text;
  }

 private:
  struct Slot {
    // Marks a slot not yet filled; no formula number may reach this value.
    uint32_t formula = UINT32_MAX;
    std::string text;
  };
  const CMassIndex& m_index;
  const CIsobars& m_isobars;
  std::array<Slot, 3> m_slots;
};

// The columns an isobar row takes from its formula, before the product's.
struct IsobarFormulaCells {
  std::string mz, products, neighbours, nearestPpm, span;
};

IsobarFormulaCells FormulaCells(const CIsobarFormula& f) {
  IsobarFormulaCells c;
  AppendFixed(c.mz, f.mz, 6);
  c.products = std::to_string(f.products);
  c.neighbours = std::to_string(f.neighbours);
  // Without a neighbour there is no distance to show, so both cells stay empty rather than reading
  // 0.00.
  if (f.neighbours > 0) {
    AppendFixed(c.nearestPpm, f.nearestPpm, 2);
    AppendFixed(c.span, f.spanPpm, 2);
  }
  return c;
}

// Leaves out a formula with a single product and no neighbour. Both isobar writers use this test,
// so the formats list the same rows.
bool Listed(const CIsobarFormula& f) { return f.products > 1 || f.neighbours > 0; }

// The isobar table as delimited text, as CTableWriter writes it: the cells
// of a formula are joined once for all its products, and a product adds its
// row, number and mass.
void WriteIsobarText(const CMassIndex& index, const CIsobars& isobars, const CIon& ion, MatchTableFormat format,
                     IReportSink& sink) {
  const CLibraryMasses& library = index.Masses();
  const char separator = format == MatchTableFormat::Csv ? ',' : '\t';
  std::string buffer;
  // The extra room lets the row that crosses the flush size usually fit without the buffer
  // growing.
  buffer.reserve(kFlushBytes + 4096);
  bool first = true;
  for (std::string_view column : mstext::kIsobarColumns) {
    AppendField(buffer, column, format, first);
    first = false;
  }
  buffer += '\n';
  CIsobarHill hill(index, isobars);
  std::string head;
  char digits[16];
  for (uint32_t k = 0; k < isobars.formulas.size(); ++k) {
    const CIsobarFormula& f = isobars.formulas[k];
    if (!Listed(f)) continue;
    const IsobarFormulaCells cells = FormulaCells(f);
    head.clear();
    AppendField(head, hill.Of(k), format, true, true);
    AppendField(head, ion.ascii, format, false, true);
    AppendField(head, cells.mz, format, false);
    AppendField(head, cells.products, format, false);
    AppendField(head, cells.neighbours, format, false);
    // The view points into the slot's text, or is empty, and is copied into head at once, before
    // any further lookup could replace it.
    AppendField(head, f.neighbours > 0 ? std::string_view(hill.Of(f.nearest)) : std::string_view(), format, false,
                true);
    AppendField(head, cells.nearestPpm, format, false);
    AppendField(head, cells.span, format, false);
    // head ends with a separator, so the row number can be appended directly without AppendField.
    head += separator;
    for (uint32_t i = f.first; i < f.first + f.products; ++i) {
      const size_t position = isobars.positions[i];
      const int32_t row = index.RowAt(position);
      buffer += head;
      // An int32_t takes at most 11 characters, so 16 are enough and the error code need not be
      // looked at.
      buffer.append(digits, std::to_chars(digits, digits + sizeof digits, row).ptr);
      AppendField(buffer, Utf8Of(library.ProductNumber(row)), format, false, true);
      buffer += separator;
      AppendFixed(buffer, index.MassAt(position), 6);
      buffer += '\n';
      if (buffer.size() >= kFlushBytes) {
        sink.Write(buffer);
        buffer.clear();
      }
    }
  }
  if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace

bool WriteIsobarTable(const CMassIndex& index, const CIsobars& isobars, const CIon& ion, MatchTableFormat format,
                      IReportSink& sink) {
  if (format == MatchTableFormat::Tsv || format == MatchTableFormat::Csv) {
    WriteIsobarText(index, isobars, ion, format, sink);
    // No workbook is involved on this route, so there is no failure to report.
    return true;
  }
  const CLibraryMasses& library = index.Masses();
  CTableWriter w(format, sink, mstext::kIsobarSheet);
  for (std::string_view column : mstext::kIsobarColumns) w.Field(column);
  w.EndRow();
  CIsobarHill hill(index, isobars);
  for (uint32_t k = 0; k < isobars.formulas.size(); ++k) {
    const CIsobarFormula& f = isobars.formulas[k];
    if (!Listed(f)) continue;
    const IsobarFormulaCells cells = FormulaCells(f);
    // Both texts are copied out of the slots, so they stay valid for all the product rows below.
    const std::string formula = hill.Of(k);
    const std::string nearest = f.neighbours > 0 ? hill.Of(f.nearest) : std::string();
    // A formula's products are one run within positions: first 10 and products 3 cover entries 10,
    // 11 and 12. Each entry is a position in the index, not a row, and RowAt translates it.
    for (uint32_t i = f.first; i < f.first + f.products; ++i) {
      const size_t position = isobars.positions[i];
      w.Field(formula);
      w.Field(ion.ascii);
      w.Number(cells.mz);
      w.Number(cells.products);
      w.Number(cells.neighbours);
      w.Field(nearest);
      w.Number(cells.nearestPpm);
      w.Number(cells.span);
      w.Number(std::to_string(index.RowAt(position)));
      w.Field(Utf8Of(library.ProductNumber(index.RowAt(position))));
      w.Number(FormatFixed(index.MassAt(position), 6));
      w.EndRow();
    }
  }
  return w.Finish();
}

}  // namespace combicalc
