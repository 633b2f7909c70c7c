#pragma once
// Rows of fields written twice for the clipboard: as tab-separated text and as
// an HTML table, both UTF-8, so that a paste into a spreadsheet gives one cell
// per field.

#include <string>
#include <string_view>

namespace combicalc {

class CTableText {
 public:
  // Appends a field (GBK) to the current row. In the tab-separated text a TAB,
  // CR or LF inside the field becomes a blank, so the table keeps its shape; in
  // the HTML table &, < and > are escaped.
  void Field(std::string_view gbk);
  // Ends the current row (a row without fields is left out).
  void EndRow();

  std::size_t RowCount() const { return m_rows; }
  // Every row, each ending in CR LF, fields separated by TAB.
  const std::string& Tsv() const { return m_tsv; }
  // A whole HTML document holding one table with a cell per field.
  std::string Html() const;

 private:
  std::string m_tsv;
  std::string m_htmlRows;
  std::string m_utf8;
  std::size_t m_rows = 0;
  std::size_t m_fieldsInRow = 0;
};

}  // namespace combicalc
