#pragma once
// The fields of a run's report lines, for copying lines of the report view as
// a table: built from the run's rows, not read back from the laid-out text.

#include <cstddef>

namespace combicalc {

class CCombinationResult;
class CTableText;

// Lines of the plain report before its first product: the top rule, the head
// line and the rule under it. Product n (from 1) is on line n + 2.
inline constexpr std::size_t kReportHeadLines = 3;
inline constexpr std::size_t kReportHeadLine = 1;

// Appends to `table` one row per line firstLine..lastLine (both included) of
// the plain report of `result` that holds fields:
//   the head line: the heads of the columns below;
//   a product: its row number; when numbered, the number of each part and the
//     product's number; the text of each part and of the product as the report
//     shows them (symbols or formulas); the value with the run's decimals, or
//     the not-weighed marker.
// The rules give no row. Parts are in the run's order.
void AppendReportFields(const CCombinationResult& result, std::size_t firstLine, std::size_t lastLine,
                        CTableText& table);

}  // namespace combicalc
