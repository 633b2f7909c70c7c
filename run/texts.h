#pragma once
// The combination run's own texts, in UTF-8 as written here; TextGbk() gives the
// GBK bytes the program shows and writes.

#include <string>
#include <string_view>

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

// The three entry stops, composed around the entry as its list holds it (GBK).
std::string BracketMessage(std::string_view entry);
std::string BadSymbolMessage(std::string_view entry, std::string_view symbol);
std::string TooLargeMessage(std::string_view entry);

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
