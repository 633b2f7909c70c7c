#pragma once
// Rows of fields as delimited text (CSV, TSV): the one rule of every table the
// program writes, to a file or to the clipboard. Fields are separated by the
// format's separator and rows end in CR LF; a field holding the separator, a
// double quote, CR or LF is put between double quotes, its quotes doubled
// (RFC 4180), so that no text is changed or lost.

#include <string>
#include <string_view>

namespace combicalc {

struct CDelimitedFormat {
  char separator = ',';
  // Texts a spreadsheet program would take for something else (007 for the
  // number 7, 1E11 for 100000000000, 1-2 for a date, =1+1 for a formula) are
  // written as a formula that gives the text back: ="007".
  bool keepTextsText = false;
};

// Appends rows to a string that the caller owns and may empty between rows
// (to write it out in pieces).
class CDelimitedWriter {
 public:
  CDelimitedWriter(CDelimitedFormat format, std::string& out) : m_format(format), m_out(out) {}

  // Appends a field as it is: a number, or a text no spreadsheet misreads.
  void Field(std::string_view text);
  // Appends a text: with keepTextsText, one that SpreadsheetMayConvert and of
  // at most kMaxFormulaText bytes as ="text".
  void TextField(std::string_view text);
  // Ends the row.
  void EndRow();

 private:
  void Separate();

  CDelimitedFormat m_format;
  std::string& m_out;
  bool m_first = true;
};

// The longest text a spreadsheet formula may hold: a longer text is written as
// it is (at that length it is no number or date anyway).
inline constexpr size_t kMaxFormulaText = 255;

// Whether a spreadsheet program opening a delimited file might show the text
// (UTF-8) as something else: true unless it starts with an ASCII letter and is
// neither TRUE nor FALSE (any case) nor a digit with a blank, '-', '/' or ':'
// (a date or time such as Jan-01 or Mar 3). A text starting otherwise (a digit,
// a sign, '=', '(', '#', a currency sign, a full-width digit) is taken as one.
bool SpreadsheetMayConvert(std::string_view text);

// Appends one field: as it is, or between double quotes (each quote doubled)
// when it holds the separator, a quote, CR or LF.
void AppendDelimitedField(std::string& out, std::string_view field, char separator);

// Appends a text as one field that a spreadsheet program shows as that text:
// one that SpreadsheetMayConvert and of at most kMaxFormulaText bytes as
// ="text", any other as AppendDelimitedField does.
void AppendSpreadsheetText(std::string& out, std::string_view text, char separator);

}  // namespace combicalc
