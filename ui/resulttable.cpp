#include "resulttable.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "io/gbk.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/uitexts.h"
#include "view/tabletext.h"

namespace combicalc {
namespace {

std::string_view ListName(ListKind kind) {
  switch (kind) {
    case ListKind::Template:
      return modeltext::kTabTemplate;
    case ListKind::Block1:
      return modeltext::kTabBlock1;
    case ListKind::Block2:
      break;
  }
  return modeltext::kTabBlock2;
}

std::string NumberHead(std::string_view name) {
  std::string head(uitext::kTableNumberOf);
  head.replace(head.find("%1"), 2, name);
  return TextGbk(head);
}

void AppendHeads(const CCombinationResult& result, CTableText& table) {
  const int parts = result.Parts();
  table.Field(TextGbk(uitext::kTableRow));
  if (result.Numbered()) {
    for (int i = 0; i < parts; ++i) table.Field(NumberHead(ListName(result.PartKinds()[static_cast<std::size_t>(i)])));
    table.Field(NumberHead(uitext::kTableProduct));
  }
  for (int i = 0; i < parts; ++i) table.Field(TextGbk(ListName(result.PartKinds()[static_cast<std::size_t>(i)])));
  table.Field(TextGbk(uitext::kTableProduct));
  table.Field(TextGbk(result.Quantity() == ResultQuantity::Weight ? uitext::kTableWeight : uitext::kTableMass));
  table.EndRow();
}

}  // namespace

void AppendReportFields(const CCombinationResult& result, std::size_t firstLine, std::size_t lastLine,
                        CTableText& table) {
  if (firstLine <= kReportHeadLine && kReportHeadLine <= lastLine) AppendHeads(result, table);
  if (lastLine < kReportHeadLines) return;
  const auto rows = static_cast<std::size_t>(std::max(0, result.RowCount()));
  const std::size_t firstRow = std::max(firstLine, kReportHeadLines) - kReportHeadLines + 1;
  const std::size_t lastRow = std::min(lastLine - kReportHeadLines + 1, rows);
  if (firstRow > lastRow) return;

  const int parts = result.Parts();
  const bool numbered = result.Numbered();
  const int decimals = result.DecimalPlaces();
  // Fields of a product row are short: numbers of a few digits, formulas and values.
  table.Reserve(lastRow - firstRow + 1, static_cast<std::size_t>(numbered ? 2 * parts + 3 : parts + 3), 7);
  const std::string marker = TextGbk(kNotWeighedMarker);
  char number[16];
  std::string value;
  result.ForEachRow([&](const CProductRow& row) {
    const auto n = static_cast<std::size_t>(row.row);
    if (n < firstRow || n > lastRow) return;
    const auto written = std::to_chars(number, number + sizeof number, row.row);
    table.Field(std::string_view(number, static_cast<std::size_t>(written.ptr - number)));
    if (numbered) {
      for (int i = 0; i < parts; ++i) table.Field(row.partNumbers[static_cast<std::size_t>(i)]);
      table.Field(row.productNumber);
    }
    for (int i = 0; i < parts; ++i) table.Field(row.partTexts[static_cast<std::size_t>(i)]);
    table.Field(row.productText);
    if (row.weighed) {
      value.clear();
      AppendReportValue(value, row.value, decimals, 0);
      table.Field(value);
    } else {
      table.Field(marker);
    }
    table.EndRow();
  });
}

}  // namespace combicalc
