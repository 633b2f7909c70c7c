/*
 * Builds an XLSX workbook as XML text and streams it through CZipWriter, the small fixed parts
 * first and the worksheet last. Both writers collect the sheet in one string and hand it over at
 * row ends once it reaches kPieceBytes, so memory stays bounded whatever the row count.
 * WriteXlsxTable walks a CCombinationResult by itself, while CXlsxSheetWriter keeps row, column
 * and error state between calls. Its order is Begin, then cells and EndRow for each row, then
 * Finish. Cell text goes through AppendInlineString, which escapes it; numbers are copied as they
 * are.
 */
#include "xlsxtable.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace combicalc {
namespace {

// The parts of a workbook with one worksheet and its styles: the least that
// spreadsheet programs take (the package's relationships, the workbook, its
// relationships, the styles, the sheet).
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The part names here must match the member names given to the archive, apart from the leading
// slash; a part renamed in one place only would have no declared type.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// rId1 is the id that Workbook() puts in its sheet element; the two must stay equal for the sheet
// to be found.
constexpr std::string_view kWorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// Begins with a blank because it is appended straight after an element's name. The r prefix is
// needed for r:id in the workbook.
constexpr std::string_view kMainNamespaces =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Cell styles: 0 plain, 1 bold (the header), 2 the rounded value's decimals
// (number format 164, the first of a workbook's own).
constexpr std::string_view kStylesBeforeFormat =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"";
// Cells refer to the cellXfs by position, s="1" and s="2", so a new style belongs at the end and
// the count attributes must follow. The first two fills are the ones spreadsheet programs reserve.
constexpr std::string_view kStylesAfterFormat =
    "\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";

// The sheet's elements have a fixed order in the format: these views come before the columns and
// the rows.
constexpr std::string_view kSheetViews =
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
    "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
    "<selection pane=\"bottomLeft\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";

constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

// The sheet's XML goes to the deflater in pieces of about this size.
constexpr size_t kPieceBytes = size_t{1} << 18;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Whether text starts like the sheet's escape of a character (_x000D_).
bool StartsLikeEscape(std::string_view text) {
  // text[0] is not looked at: the caller has already found the underscore there. Seven characters
  // are the whole escape, so anything shorter cannot be one.
  if (text.size() < 7 || text[1] != 'x' || text[6] != '_') return false;
  // Lower-case digits count as well, so a literal _x000d_ is also protected.
  for (size_t i = 2; i < 6; ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

// Appends UTF-8 text as the content of an XML element. Control characters,
// which XML cannot hold (and CR, which a reader would turn into LF), are
// written the way spreadsheet programs read them back: _x000D_; an underscore
// that would read as the start of such an escape is itself escaped (_x005F_).
void AppendXmlText(std::string& out, std::string_view text) {
  // Start of the run not yet copied. Ordinary characters only extend the run, and it is appended
  // in one go when something has to be replaced.
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because with a signed char the bytes of a multi-byte UTF-8 character would be
    // negative and pass the test for control characters below.
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view entity;
    char code[8];
    if (c == '&') {
      entity = "&amp;";
    } else if (c == '<') {
      entity = "&lt;";
    } else if (c == '>') {
      // A literal _x000D_ in the text becomes _x005F_x000D_: only its first underscore is
      // replaced, and the rest follows as plain text.
      entity = "&gt;";
    } else if ((c < 0x20 && c != '\t' && c != '\n') || (c == '_' && StartsLikeEscape(text.substr(i)))) {
      // The result is seven characters and a terminating zero, which fills code exactly; the view
      // leaves out the zero.
      std::snprintf(code, sizeof code, "_x%04X_", static_cast<unsigned>(c));
      entity = std::string_view(code, 7);
    } else {
      continue;
    }
    out.append(text.substr(plain, i - plain));
    out += entity;
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An inline string cell's content: blanks at either end are kept only when said.
void AppendInlineString(std::string& out, std::string_view text) {
  // The test for empty text must come first, as front and back need at least one character.
  const bool preserve = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
  // Finishes the cell's start tag, so the caller must have left it open, without its ">". The cell
  // itself is closed here too.
  out += preserve ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
  AppendXmlText(out, text);
  out += "</t></is></c>";
}

// Valid for columns 0 to 25 only; AppendColumnName handles more.
char ColumnLetter(size_t column) { return static_cast<char>('A' + column); }

// The column's name for any column: A to Z, then AA, AB, ...
void AppendColumnName(std::string& out, size_t column) {
  char name[8];
  size_t n = 0;
  // Base 26 without a zero digit, hence the c - 1 at each step; the letters come out last first.
  // Column 27 starts with c = 28: 27 % 26 = 1 gives B, then c = 1 gives A, and reversed that is
  // AB.
  for (size_t c = column + 1; c > 0 && n < sizeof name; c = (c - 1) / 26)
    name[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) out += name[--n];
}

// Returns the sheet up to and including the header row, with sheetData left open for the caller's
// rows. The header needs 1 to 26 columns.
std::string Sheet(const CCombinationResult& result, const std::vector<std::string>& header) {
  std::string xml(kXmlDeclaration);
  xml += "<worksheet";
  xml += kMainNamespaces;
  // The used range counts the header row: 6 columns and 12 products give A1:F13.
  xml += "><dimension ref=\"A1:";
  xml += ColumnLetter(header.size() - 1);
  xml += std::to_string(static_cast<int64_t>(result.RowCount()) + 1);
  xml += "\"/>";
  xml += kSheetViews;
  // Wide enough for the header's Chinese and the usual formulas; the remark
  // column last. The widths are in characters, with the padding of a cell.
  xml += "<cols>";
  for (size_t c = 0; c < header.size(); ++c) {
    // With 6 columns the widths are 8, 14, 14, 22, 22, 10. The order of the tests matters, since
    // the last column would also meet the one for 22.
    const int width = c == 0 ? 8 : c + 1 == header.size() ? 10 : c + 3 >= header.size() ? 22 : 14;
    const std::string column = std::to_string(c + 1);
    xml += "<col min=\"" + column + "\" max=\"" + column + "\" width=\"" + std::to_string(width) +
           ".7109375\" customWidth=\"1\"/>";
  }
  xml += "</cols><sheetData><row r=\"1\">";
  for (size_t c = 0; c < header.size(); ++c) {
    xml += "<c r=\"";
    xml += ColumnLetter(c);
    xml += "1\" s=\"1\"";
    AppendInlineString(xml, header[c]);
  }
  xml += "</row>";
  return xml;
}

std::string Styles(int decimals) {
  std::string xml(kXmlDeclaration);
  xml += kStylesBeforeFormat;
  // 4 decimals give the format 0.0000; 0 gives a plain 0 without a point.
  xml += decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
  xml += kStylesAfterFormat;
  return xml;
}

std::string Workbook(std::string_view sheetName = runtext::kTableSheet) {
  std::string xml(kXmlDeclaration);
  xml += "<workbook";
  xml += kMainNamespaces;
  xml += "><bookViews><workbookView/></bookViews><sheets><sheet name=\"";
  // Goes into the attribute unescaped, so the name must hold no quote, ampersand or angle bracket.
  xml += sheetName;
  xml += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  return xml;
}

std::string WithDeclaration(std::string_view xml) { return std::string(kXmlDeclaration) + std::string(xml); }

}  // namespace

int WriteXlsxTable(const CCombinationResult& result, const CZipWriter::Output& output,
                   const CTableWriteOptions& options) {
  CZipWriter zip(output, kXlsxDeflateLevel);
  // Stops at the first step that fails; the reason is then read from zip.Error().
  const auto part = [&zip](std::string_view name, std::string_view xml) {
    return zip.BeginMember(name) && zip.Write(xml) && zip.EndMember();
  };
  if (!part("[Content_Types].xml", WithDeclaration(kContentTypes)) ||
      !part("_rels/.rels", WithDeclaration(kPackageRelationships)) || !part("xl/workbook.xml", Workbook()) ||
      !part("xl/_rels/workbook.xml.rels", WithDeclaration(kWorkbookRelationships)) ||
      !part("xl/styles.xml", Styles(result.DecimalPlaces())) || !zip.BeginMember("xl/worksheets/sheet1.xml")) {
    return zip.Error();
  }

  std::string xml = Sheet(result, TableHeader(result));
  // Room for a piece plus the row that takes it over the limit, so the buffer seldom has to grow.
  xml.reserve(kPieceBytes + 4096);
  bool ok = true;
  bool stopped = false;
  CTableRowCells cells(result);
  char rowNumber[16];
  result.ForEachRow(
      [&](const CProductRow& row) {
        // The callback has no way to end the walk, so after a failure or a stop the remaining rows
        // are passed over here.
        if (!ok || stopped) return;
        if (options.stop.stop_requested()) {
          stopped = true;
          return;
        }
        // The header is the sheet's row 1: product n is on row n + 1.
        const auto end = std::to_chars(rowNumber, rowNumber + sizeof rowNumber, row.row + 1).ptr;
        const std::string_view r(rowNumber, static_cast<size_t>(end - rowNumber));
        xml += "<row r=\"";
        xml += r;
        xml += "\">";
        size_t column = 0;
        cells.ForEach(row, [&](CTableRowCells::Kind kind, std::string_view text) {
          // The column advances before the test for empty text, so a cell left out does not shift
          // its neighbours: with C empty, the next one is still D.
          const char letter = ColumnLetter(column++);
          if (text.empty()) return;
          xml += "<c r=\"";
          xml += letter;
          xml += r;
          xml += '"';
          switch (kind) {
            case CTableRowCells::Kind::Row:
            case CTableRowCells::Kind::Full:
              xml += "><v>";
              break;
            case CTableRowCells::Kind::Rounded:
              xml += " s=\"2\"><v>";
              break;
            case CTableRowCells::Kind::Text:
            case CTableRowCells::Kind::Remark:
              AppendInlineString(xml, text);
              // AppendInlineString has closed the cell already, so the number's closing tags below
              // must be skipped.
              return;
          }
          xml += text;
          xml += "</v></c>";
        });
        xml += "</row>";
        // Tested between rows only, so a piece may exceed the size by up to one row.
        if (xml.size() >= kPieceBytes) {
          ok = zip.Write(xml);
          xml.clear();
        }
      },
      options.progress);
  // Returns before the sheet's end and the archive's directory are written, so the output so far
  // is not a complete workbook.
  if (stopped) return ECANCELED;
  xml += kSheetEnd;
  if (!ok || !zip.Write(xml) || !zip.Finish()) return zip.Error();
  return 0;
}

CXlsxSheetWriter::CXlsxSheetWriter(const CZipWriter::Output& output, std::string_view sheetName)
    : m_zip(output, kXlsxDeflateLevel), m_sheetName(sheetName) {}

// Must be called once, before any cell. Unlike Sheet(), it writes no dimension or column widths,
// as the number of rows is not known yet.
bool CXlsxSheetWriter::Begin(const std::vector<std::string>& header) {
  const auto part = [this](std::string_view name, std::string_view xml) {
    return m_zip.BeginMember(name) && m_zip.Write(xml) && m_zip.EndMember();
  };
  m_ok = part("[Content_Types].xml", WithDeclaration(kContentTypes)) &&
         part("_rels/.rels", WithDeclaration(kPackageRelationships)) &&
         part("xl/workbook.xml", Workbook(m_sheetName)) &&
         part("xl/_rels/workbook.xml.rels", WithDeclaration(kWorkbookRelationships)) &&
         part("xl/styles.xml", Styles(0)) && m_zip.BeginMember("xl/worksheets/sheet1.xml");
  if (!m_ok) return false;
  m_xml = kXmlDeclaration;
  m_xml += "<worksheet";
  m_xml += kMainNamespaces;
  m_xml += '>';
  m_xml += kSheetViews;
  m_xml += "<sheetData>";
  m_row = 1;
  m_rowText = "1";
  // Header cells skip the test for empty text, so an empty heading still gets a bold cell.
  for (const std::string& head : header) {
    CellStart();
    m_xml += " s=\"1\"";
    AppendInlineString(m_xml, head);
  }
  return EndRow();
}

// Opens the row if this is its first cell, then writes the cell's start tag without its ">", so
// that the caller can add a style or type.
void CXlsxSheetWriter::CellStart() {
  if (!m_rowOpen) {
    m_xml += "<row r=\"";
    m_xml += m_rowText;
    m_xml += "\">";
    m_rowOpen = true;
  }
  m_xml += "<c r=\"";
  AppendColumnName(m_xml, m_column++);
  m_xml += m_rowText;
  m_xml += '"';
}

void CXlsxSheetWriter::Text(std::string_view utf8) {
  if (utf8.empty()) {
    // Passes over the column without opening the row, so later cells keep their place.
    ++m_column;
    return;
  }
  CellStart();
  AppendInlineString(m_xml, utf8);
}

void CXlsxSheetWriter::Number(std::string_view decimal) {
  if (decimal.empty()) {
    ++m_column;
    return;
  }
  CellStart();
  m_xml += "><v>";
  // Copied without escaping, so it must be a plain decimal text.
  m_xml += decimal;
  m_xml += "</v></c>";
}

bool CXlsxSheetWriter::EndRow() {
  // A row without a cell is left out of the sheet; its number is used up.
  if (m_rowOpen) m_xml += "</row>";
  m_rowOpen = false;
  m_rowText = std::to_string(++m_row);
  m_column = 0;
  // Below the piece size nothing is written and the result is that of earlier writes; a new
  // failure can show up only at a later flush.
  return m_xml.size() < kPieceBytes ? m_ok : Flush();
}

bool CXlsxSheetWriter::Flush() {
  if (m_ok) m_ok = m_zip.Write(m_xml);
  // Cleared after a failure too, so rows added afterwards do not pile up in memory.
  m_xml.clear();
  return m_ok;
}

bool CXlsxSheetWriter::Finish() {
  // Closes sheetData but no row: the last row must have been ended with EndRow.
  m_xml += kSheetEnd;
  return Flush() && m_zip.Finish();
}

}  // namespace combicalc
