/*
 * Turns fields into delimited rows appended to a string the caller owns. The writer puts
 * separators between fields and hands each text to one of two free functions, which quote it
 * plainly or wrap it as a formula. Only the first-field flag carries over between calls, so a row
 * must be closed before the next begins.
 */
#include "delimited.h"

#include "gbk.h"

namespace combicalc {
namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Clearing bit 0x20 capitalises an ASCII letter, so the second argument must already be in
    // capitals.
    if ((IsAsciiLetter(c) ? static_cast<char>(c & ~0x20) : text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool SpreadsheetMayConvert(std::string_view text) {
  if (text.empty()) return false;
  if (!IsAsciiLetter(static_cast<unsigned char>(text[0]))) return true;
  if (EqualsIgnoringCase(text, "TRUE") || EqualsIgnoringCase(text, "FALSE")) return true;
  bool digit = false;
  bool dateSeparator = false;
  for (const char c : text) {
    digit = digit || IsAsciiDigit(static_cast<unsigned char>(c));
    dateSeparator = dateSeparator || c == ' ' || c == '-' || c == '/' || c == ':';
  }
  // Both are needed: H2O has a digit but no separator, C-H a separator but no digit, and neither
  // counts.
  return digit && dateSeparator;
}

void AppendDelimitedField(std::string& out, std::string_view field, char separator) {
  // One pass over the few bytes of a cell: quicker than a search per character.
  bool quote = false;
  for (const char c : field) quote = quote || c == separator || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void CDelimitedWriter::Separate() {
  if (!m_first) m_out += m_format.separator;
  m_first = false;
}

void CDelimitedWriter::Field(std::string_view text) {
  Separate();
  AppendDelimitedField(m_out, text, m_format.separator);
}

void CDelimitedWriter::TextField(std::string_view text) {
  if (!m_format.keepTextsText) {
    // Field separates by itself; calling Separate before this branch would write two separators.
    Field(text);
    return;
  }
  Separate();
  AppendSpreadsheetText(m_out, text, m_format.separator);
}

void AppendSpreadsheetText(std::string& out, std::string_view text, char separator) {
  if (text.size() > kMaxFormulaText || !SpreadsheetMayConvert(text)) {
    AppendDelimitedField(out, text, separator);
    return;
  }
  // The field ="text", quoted since it holds quotes: a quote inside the text
  // is doubled in the formula, and both again by the field's quoting.
  out += "\"=\"\"";
  // Separators and line ends need no test here, as the field is always quoted: a"b becomes
  // "=""a""""b""".
  for (const char c : text) {
    if (c == '"') {
      out += "\"\"\"\"";
    } else {
      out += c;
    }
  }
  out += "\"\"\"";
}

void CDelimitedWriter::EndRow() {
  m_out += "\r\n";
  m_first = true;
}

}  // namespace combicalc
