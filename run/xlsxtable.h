#pragma once
// The table as an XLSX workbook, written as a stream of bytes: one worksheet
// of inline strings and numbers with the header row frozen, in a ZIP archive
// deflated at zlib's fastest level (the sheet of the largest library is half
// a gigabyte of XML; the fastest level takes a third of the default's time
// for a file a quarter larger).

#include <string_view>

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

}  // namespace combicalc
