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

// Appends to `table` the rows of the products on lines firstLine..lastLine
// (both included) of the plain report of `result`, as the CSV table writes
// them (run/tablewriter.h): the CSV's header row first, then per product the
// CSV's columns in its order. Nothing when the lines hold neither the head
// line nor a product (the rules alone).
void AppendReportFields(const CCombinationResult& result, std::size_t firstLine, std::size_t lastLine,
                        CTableText& table);

}  // namespace combicalc
