/*
 * Builds the tab-separated and the HTML form of a table side by side, so one pass over the fields
 * fills both. A field free of special bytes is appended as it stands; any other is first converted
 * to UTF-8 if it came as GBK, then quoted for one form and escaped for the other. The count of
 * fields in the open row decides separators and row tags, so EndRow must follow the last field of
 * a row before the texts are read.
 */
#include "tabletext.h"

#include <array>

#include "io/delimited.h"
#include "io/gbk.h"
#include "io/textsink.h"

namespace combicalc {
namespace {

constexpr std::string_view kHtmlStart = "<html><head><meta charset=\"utf-8\"></head><body><table>";
constexpr std::string_view kHtmlEnd = "</table></body></html>\r\n";
constexpr std::string_view kCellStart = "<td>";
constexpr std::string_view kCellEnd = "</td>";

// Bytes a field cannot be copied with as it is: what makes a TSV field quoted
// and HTML's markup characters, and in GBK the non-ASCII bytes to convert.
constexpr std::array<bool, 256> Special(bool gbk) {
  // One table serves both outputs, so a&b takes the slower path although only its HTML needs
  // escaping.
  std::array<bool, 256> special{};
  for (std::size_t c = 0x80; c < 0x100; ++c) special[c] = gbk;
  for (const char c : std::string_view("\t\r\n\"&<>")) special[static_cast<unsigned char>(c)] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecialGbk = Special(true);
constexpr std::array<bool, 256> kSpecialUtf8 = Special(false);

bool IsPlain(std::string_view text, const std::array<bool, 256>& special) {
  for (const char c : text) {
    if (special[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace

void CTableText::Reserve(std::size_t rows, std::size_t fields, std::size_t fieldBytes) {
  m_tsv.reserve(rows * fields * (fieldBytes + 1));
  // The 11 is the row's own markup: 4 bytes for <tr> and 7 for </tr> with CR LF.
  m_html.reserve(kHtmlStart.size() + rows * (fields * (fieldBytes + kCellStart.size() + kCellEnd.size()) + 11) +
                 kHtmlEnd.size());
}

void CTableText::StartField() {
  // Empty HTML means no document has been started; reserving capacity leaves it empty, so the head
  // is still written here.
  if (m_html.empty()) m_html = kHtmlStart;
  if (m_fieldsInRow == 0) {
    m_html += "<tr>";
  } else {
    m_tsv += '\t';
  }
  ++m_fieldsInRow;
}

void CTableText::Field(std::string_view gbk) {
  if (IsPlain(gbk, kSpecialGbk)) {
    AppendPlain(gbk);
    return;
  }
  m_utf8 = GbkToUtf8(gbk);
  AppendUtf8(m_utf8);
}

void CTableText::FieldUtf8(std::string_view utf8) {
  if (IsPlain(utf8, kSpecialUtf8)) {
    AppendPlain(utf8);
  } else {
    AppendUtf8(utf8);
  }
}

void CTableText::AppendPlain(std::string_view text) {
  StartField();
  m_tsv += text;
  m_html += kCellStart;
  m_html += text;
  m_html += kCellEnd;
}

void CTableText::AppendUtf8(std::string_view utf8) {
  StartField();
  AppendDelimitedField(m_tsv, utf8, '\t');
  m_html += kCellStart;
  AppendHtmlEscaped(m_html, utf8);
  m_html += kCellEnd;
}

void CTableText::EndRow() {
  if (m_fieldsInRow == 0) return;
  m_tsv += "\r\n";
  m_html += "</tr>\r\n";
  m_fieldsInRow = 0;
  ++m_rows;
}

std::string CTableText::Html() const {
  // Works on a copy that gets the closing tags, so more rows can still be added to the table
  // afterwards.
  std::string html = m_html.empty() ? std::string(kHtmlStart) : m_html;
  html += kHtmlEnd;
  return html;
}

std::string CTableText::TakeHtml() {
  if (m_html.empty()) m_html = kHtmlStart;
  m_html += kHtmlEnd;
  std::string html = std::move(m_html);
  // A moved-from string has unspecified content; clearing it makes the next field write the head
  // again.
  m_html.clear();
  return html;
}

}  // namespace combicalc
