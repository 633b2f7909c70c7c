/*
 * Turns a span of report lines into table fields by mapping line numbers to product rows and
 * formatting those rows afresh, header first.
 */
#include "resulttable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "run/tablewriter.h"
#include "view/tabletext.h"

namespace combicalc {

void AppendReportFields(const CCombinationResult& result, std::size_t firstLine, std::size_t lastLine,
                        CTableText& table) {
  const auto rows = static_cast<std::size_t>(std::max(0, result.RowCount()));
  const std::size_t firstRow = std::max(firstLine, kReportHeadLines) - kReportHeadLines + 1;
  const std::size_t lastRow = lastLine < kReportHeadLines ? 0 : std::min(lastLine - kReportHeadLines + 1, rows);
  const bool head = firstLine <= kReportHeadLine && kReportHeadLine <= lastLine;
  if (!head && firstRow > lastRow) return;

  const std::vector<std::string> header = TableHeader(result);
  for (const std::string& field : header) table.FieldUtf8(field);
  table.EndRow();
  // The head line was chosen without a product, so the header row stands alone.
  if (firstRow > lastRow) return;
  // Fields of a product row are short: numbers of a few digits, formulas and values.
  table.Reserve(lastRow - firstRow + 1, header.size(), 7);
  CTableRowCells cells(result);
  // Both casts fit, since lastRow is at most RowCount().
  result.ForEachRow(
      static_cast<int32_t>(firstRow), static_cast<int32_t>(lastRow - firstRow + 1), [&](const CProductRow& row) {
        cells.ForEach(row, [&table](CTableRowCells::Kind, std::string_view text) { table.FieldUtf8(text); });
        table.EndRow();
      });
}

}  // namespace combicalc
