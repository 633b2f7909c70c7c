#pragma once
// The combination run's own texts, in UTF-8 as written here; TextGbk() gives the
// GBK bytes the program shows and writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc::runtext {

// Checks before the entries are prepared.
inline constexpr std::string_view kNoTemplate = "没有模板分子，必须输入模板分子！";
inline constexpr std::string_view kNoBlock1 = "没有构建单元一，必须输入构建单元一！";
inline constexpr std::string_view kNoBlock2 = "没有构建单元二，输出结果中将缺少构件单元二！";
inline constexpr std::string_view kTooManyTemplates = "模板分子数目不能超过99！";
inline constexpr std::string_view kTooManyBlock1 = "构件单元一数目不能超过99！";
inline constexpr std::string_view kTooManyBlock2 = "构件单元二数目不能超过99！";
inline constexpr std::string_view kNoNumbers = "分子模板和构建单元没有编号，输出结果中将缺少编号！";
inline constexpr std::string_view kTemplateNotNumbered = "分子模板没有编号！请输入编号！";
inline constexpr std::string_view kBlock1NotNumbered = "构建单元一没有编号！请输入编号！";
inline constexpr std::string_view kBlock2NotNumbered = "构建单元二没有编号！请输入编号！";
inline constexpr std::string_view kNoOrder = "请选择显示方式！";
inline constexpr std::string_view kWrongOrder = "显示方式错误！请选择正确的显示方式";

// The entry stops: "“" entry "”" then the stop's own text; a bad symbol is
// named between kBadSymbolMiddle and kBadSymbolAfter.
inline constexpr std::string_view kEntryQuoteOpen = "“";
inline constexpr std::string_view kBracketsAfter = "”中缺少了“（”或“）”";
inline constexpr std::string_view kBadSymbolMiddle = "”中符号为“";
inline constexpr std::string_view kBadSymbolAfter = "”的元素是错误的，请更正！";
inline constexpr std::string_view kTooLargeAfter = "”中的数目太大，请更正！";

// The report. Both layouts: the quantity's heading and the marker of a product
// that cannot be weighed (in the value column).
inline constexpr std::string_view kWeightHeading = "组合分子重量";
inline constexpr std::string_view kMassHeading = "组合分子质量";
inline constexpr std::string_view kNotWeighedMarker = "无法计算";

// The plain report: rules of kRuleLength characters above the heading, under it
// and at the end; the heading's columns; the arrow before a product.
inline constexpr int kRuleLength = 48;
inline constexpr std::string_view kTopRuleCharacter = "━";
inline constexpr std::string_view kUnderRuleCharacter = "─";
inline constexpr std::string_view kRowHeading = "序号";
inline constexpr std::string_view kNumbersHeading = "分子编号表达式";
inline constexpr std::string_view kExpressionHeading = "分子组合表达式";
inline constexpr std::string_view kArrow = "—>";

// The HTML report: the table, its head row (numbered; unnumbered by quantity),
// the arrow of the expression column and the end.
inline constexpr std::string_view kHtmlTable =
    "<table border=1 width=100% cellspacing=0 cellpadding=0 bordercolorlight=#C0C0C0 bordercolordark=#FFFFFF>";
inline constexpr std::string_view kHtmlHeadNumbered =
    "<tr><td width=10%>序号</td><td width=36%>分子编号表达式</td> <td width=69%>分子组合反应式</td> <td width=36%>";
inline constexpr std::string_view kHtmlHeadNumberedEnd = "</td> </tr>";
inline constexpr std::string_view kHtmlHeadWeight =
    " <tr> <td width=10%>序号</td> <td width=51%>分子组合反应式</td><td width=39%>";
inline constexpr std::string_view kHtmlHeadMass =
    " <tr> <td width=10%>NO.</td> <td width=51%>分子组合反应式</td><td width=39%>";
inline constexpr std::string_view kHtmlHeadEnd = "</td></tr>";
inline constexpr std::string_view kHtmlArrow = " ----> ";
inline constexpr std::string_view kHtmlTableEnd = "</table>";

// The three entry stops, composed around the entry as its list holds it (GBK).
std::string BracketMessage(std::string_view entry);
std::string BadSymbolMessage(std::string_view entry, std::string_view symbol);
std::string TooLargeMessage(std::string_view entry);

// The note after a numbered run whose product numbers repeat (caption 提示).
inline constexpr std::string_view kRepeatedBefore = "有";
inline constexpr std::string_view kRepeatedCountAfter = "个组合分子编号重复出现，例如第";
inline constexpr std::string_view kRepeatedRowAfter = "行（";
inline constexpr std::string_view kRepeatedBetweenRows = "）与第";
inline constexpr std::string_view kRepeatedNumberBefore = "）的编号都是“";
inline constexpr std::string_view kRepeatedAfter = "”。";

// The note, in GBK: "有3个组合分子编号重复出现，例如第2行（1+11+1）与第9行（11+1+1）的编号都是“1111”。"
// The numbers are GBK as the lists hold them.
std::string RepeatedNumbersMessage(int64_t count, std::string_view number, int32_t firstRow,
                                   const std::vector<std::string>& firstParts, int32_t repeatRow,
                                   const std::vector<std::string>& repeatParts);

// The note after a run whose products no closed-shell molecule can have (caption 提示).
inline constexpr std::string_view kOddBefore = "有";
inline constexpr std::string_view kOddAfter =
    "个组合分子的分子式不可能属于闭壳层分子（氢、卤素、氮、磷、硼和碱金属的原子数之和为奇数）";
inline constexpr std::string_view kHydrogenBefore = "有";
inline constexpr std::string_view kHydrogenAfter = "个组合分子的氢原子多于其余原子所能连接的数目";
inline constexpr std::string_view kListSeparator = "，";
inline constexpr std::string_view kExampleRow = "，例如第";
inline constexpr std::string_view kExampleRowAfter = "行";
inline constexpr std::string_view kExampleNumberOpen = "（";
inline constexpr std::string_view kExampleNumberClose = "）";
inline constexpr std::string_view kExampleFormula = "的 ";
inline constexpr std::string_view kSentenceEnd = "。";
inline constexpr std::string_view kEndGroupHint =
    "端基请按它所来自的整分子书写，成键时脱去的水才会得到正确的分子式：N-乙酰基写作乙酸，"
    "如 CH3COOHGly（C4H7NO3），而不是 AcGly（C4H6NO2）。";
inline constexpr std::string_view kEntryBefore = "列表项“";
inline constexpr std::string_view kEntryJoin = "”、“";
inline constexpr std::string_view kEntryAfter =
    "”的组成不可能属于任何分子：氢原子过多（是否把字母 O 写成了数字 0？）。";

// The note, in GBK: "有144个组合分子的分子式不可能属于闭壳层分子（...），例如第577行（P91a）的
// C6H10O2N3。端基请...". formula, number and the entries are GBK.
std::string UnsoundProductsMessage(int64_t oddElectron, int64_t tooMuchHydrogen, int32_t firstRow,
                                   std::string_view number, std::string_view formula,
                                   const std::vector<std::string>& impossibleEntries);

}  // namespace combicalc::runtext

namespace combicalc::runtext {

// The header row of the spreadsheet table (CSV, TSV, XLSX) and its sheet's name.
inline constexpr std::string_view kTableRow = "序号";
inline constexpr std::string_view kTableProductNumber = "组合分子编号";
inline constexpr std::string_view kTableTemplate = "模板分子";
inline constexpr std::string_view kTableBlock1 = "构件单元一";
inline constexpr std::string_view kTableBlock2 = "构件单元二";
inline constexpr std::string_view kTableNumberOf = "编号";  // after a list's name: 模板分子编号
inline constexpr std::string_view kTableProductFormula = "组合分子式";
inline constexpr std::string_view kTableWeight = "组合分子重量";
inline constexpr std::string_view kTableMass = "组合分子质量";
// After the quantity in the rounded column: %d the decimals.
inline constexpr std::string_view kTableRounded = "（保留%d位小数）";
inline constexpr std::string_view kTableRemark = "备注";
inline constexpr std::string_view kTableSheet = "组合结果";

}  // namespace combicalc::runtext
