#pragma once
// Rows of fields written twice for the clipboard: as tab-separated text (the
// delimited tables' rule, io/delimited.h) and as an HTML table, both UTF-8, so
// that a paste into a spreadsheet gives one cell per field.

#include <string>
#include <string_view>

namespace combicalc {

class CTableText {
 public:
  // Makes room for about `rows` rows of `fields` fields of `fieldBytes` bytes
  // each, so that a large table is not copied while it grows.
  void Reserve(std::size_t rows, std::size_t fields, std::size_t fieldBytes);
  // Appends a field (GBK) to the current row. In the tab-separated text a
  // field holding a TAB, a double quote, CR or LF is quoted, so the table keeps
  // its shape and the field its text; in the HTML table &, < and > are escaped.
  void Field(std::string_view gbk);
  // The same for a field in UTF-8.
  void FieldUtf8(std::string_view utf8);
  // Ends the current row (a row without fields is left out).
  void EndRow();

  std::size_t RowCount() const { return m_rows; }
  // Every row, each ending in CR LF, fields separated by TAB.
  const std::string& Tsv() const { return m_tsv; }
  std::string TakeTsv() { return std::move(m_tsv); }
  // A whole HTML document holding one table with a cell per field. TakeHtml
  // leaves the table empty.
  std::string Html() const;
  std::string TakeHtml();

 private:
  void StartField();
  // A field that needs neither quoting, escaping nor converting.
  void AppendPlain(std::string_view text);
  void AppendUtf8(std::string_view utf8);

  std::string m_tsv;
  std::string m_html;  // the document's head and the rows so far
  std::string m_utf8;
  std::size_t m_rows = 0;
  std::size_t m_fieldsInRow = 0;
};

}  // namespace combicalc
