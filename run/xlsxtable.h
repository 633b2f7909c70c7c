#pragma once
// The table as an XLSX workbook, written as a stream of bytes: one worksheet
// of inline strings and numbers with the header row frozen, in a ZIP archive
// deflated at zlib's fastest level (the sheet of the largest library is half
// a gigabyte of XML; the fastest level takes a third of the default's time
// for a file a quarter larger).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/zipwriter.h"
#include "tablewriter.h"

namespace combicalc {

// The deflate level of every part of the workbook.
inline constexpr int kXlsxDeflateLevel = 1;

// Writes the workbook of result's table to output, giving options' progress
// notices and stopping at its stop. Returns 0, or why it did not finish:
// ECANCELED after a stop, CZipWriter::kOutputRefused when output refused
// bytes (its owner knows why), or the archive's EFBIG or ENOMEM.
int WriteXlsxTable(const CCombinationResult& result, const CZipWriter::Output& output,
                   const CTableWriteOptions& options);

// Any table as a workbook of one worksheet, written row by row into output:
// the header row bold and frozen, then cells of text (inline strings) or
// numbers. The calls after a failure do nothing; Error tells why.
class CXlsxSheetWriter {
 public:
  // sheetName: plain ASCII or UTF-8 without XML's special characters.
  CXlsxSheetWriter(const CZipWriter::Output& output, std::string_view sheetName);

  // The workbook's parts before the sheet and the header row (UTF-8 texts).
  [[nodiscard]] bool Begin(const std::vector<std::string>& header);
  // One cell of the row: a UTF-8 text, or a number written as its decimal
  // text ("195.087652", "-3.5"). An empty text or number leaves the cell empty.
  void Text(std::string_view utf8);
  void Number(std::string_view decimal);
  [[nodiscard]] bool EndRow();
  // The sheet's end and the archive's directory.
  [[nodiscard]] bool Finish();
  // 0, or the archive's error (CZipWriter::Error).
  int Error() const { return m_zip.Error(); }

 private:
  bool Flush();
  void CellStart();

  CZipWriter m_zip;
  std::string m_sheetName;
  std::string m_xml;
  std::string m_rowText;  // the row number as text
  int64_t m_row = 1;      // the row being written, 1 for the header
  size_t m_column = 0;
  bool m_rowOpen = false;
  bool m_ok = true;
};

}  // namespace combicalc
