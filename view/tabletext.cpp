#include "tabletext.h"

#include "io/gbk.h"

namespace combicalc {
namespace {

constexpr std::string_view kHtmlStart = "<html><head><meta charset=\"utf-8\"></head><body><table>";
constexpr std::string_view kHtmlEnd = "</table></body></html>\r\n";

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void CTableText::Field(std::string_view gbk) {
  // Most fields (numbers, formulas) are ASCII and need no conversion.
  std::string_view utf8 = gbk;
  if (!IsAscii(gbk)) {
    m_utf8 = GbkToUtf8(gbk);
    utf8 = m_utf8;
  }
  if (m_fieldsInRow == 0) {
    m_htmlRows += "<tr>";
  } else {
    m_tsv += '\t';
  }
  ++m_fieldsInRow;
  m_htmlRows += "<td>";
  if (utf8.find_first_of("\t\r\n&<>") == std::string_view::npos) {
    m_tsv += utf8;
    m_htmlRows += utf8;
    m_htmlRows += "</td>";
    return;
  }
  for (const char c : utf8) {
    switch (c) {
      case '\t':
      case '\r':
      case '\n':
        m_tsv += ' ';
        m_htmlRows += c;
        break;
      case '&':
        m_tsv += c;
        m_htmlRows += "&amp;";
        break;
      case '<':
        m_tsv += c;
        m_htmlRows += "&lt;";
        break;
      case '>':
        m_tsv += c;
        m_htmlRows += "&gt;";
        break;
      default:
        m_tsv += c;
        m_htmlRows += c;
    }
  }
  m_htmlRows += "</td>";
}

void CTableText::EndRow() {
  if (m_fieldsInRow == 0) return;
  m_tsv += "\r\n";
  m_htmlRows += "</tr>\r\n";
  m_fieldsInRow = 0;
  ++m_rows;
}

std::string CTableText::Html() const {
  std::string html;
  html.reserve(kHtmlStart.size() + m_htmlRows.size() + kHtmlEnd.size());
  html += kHtmlStart;
  html += m_htmlRows;
  html += kHtmlEnd;
  return html;
}

}  // namespace combicalc
