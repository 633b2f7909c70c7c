#include "tabletext.h"

#include <array>

#include "io/gbk.h"
#include "io/textsink.h"

namespace combicalc {
namespace {

constexpr std::string_view kHtmlStart = "<html><head><meta charset=\"utf-8\"></head><body><table>";
constexpr std::string_view kHtmlEnd = "</table></body></html>\r\n";
constexpr std::string_view kCellStart = "<td>";
constexpr std::string_view kCellEnd = "</td>";

// Bytes a field cannot be copied with as it is: non-ASCII (GBK to convert),
// the TSV's separators and HTML's markup characters.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (std::size_t c = 0x80; c < 0x100; ++c) special[c] = true;
  for (const char c : std::string_view("\t\r\n&<>")) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

bool IsPlain(std::string_view text) {
  for (const char c : text) {
    if (kSpecial[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace

void CTableText::Reserve(std::size_t rows, std::size_t fields, std::size_t fieldBytes) {
  m_tsv.reserve(rows * fields * (fieldBytes + 1));
  m_html.reserve(kHtmlStart.size() + rows * (fields * (fieldBytes + kCellStart.size() + kCellEnd.size()) + 11) +
                 kHtmlEnd.size());
}

void CTableText::Field(std::string_view gbk) {
  if (m_html.empty()) m_html = kHtmlStart;
  if (m_fieldsInRow == 0) {
    m_html += "<tr>";
  } else {
    m_tsv += '\t';
  }
  ++m_fieldsInRow;
  m_html += kCellStart;
  if (IsPlain(gbk)) {
    m_tsv += gbk;
    m_html += gbk;
  } else {
    m_utf8 = GbkToUtf8(gbk);
    AppendEscaped(m_utf8);
  }
  m_html += kCellEnd;
}

void CTableText::AppendEscaped(std::string_view utf8) {
  for (const char c : utf8) m_tsv += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
  AppendHtmlEscaped(m_html, utf8);
}

void CTableText::EndRow() {
  if (m_fieldsInRow == 0) return;
  m_tsv += "\r\n";
  m_html += "</tr>\r\n";
  m_fieldsInRow = 0;
  ++m_rows;
}

std::string CTableText::Html() const {
  std::string html = m_html.empty() ? std::string(kHtmlStart) : m_html;
  html += kHtmlEnd;
  return html;
}

std::string CTableText::TakeHtml() {
  if (m_html.empty()) m_html = kHtmlStart;
  m_html += kHtmlEnd;
  std::string html = std::move(m_html);
  m_html.clear();
  return html;
}

}  // namespace combicalc
