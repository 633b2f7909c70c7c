#pragma once
// The texts of the lists, the numbering and the editing commands, in UTF-8 as
// written here; TextGbk() gives the GBK bytes the program shows.

#include <string_view>

namespace combicalc::modeltext {

// The program's name: the caption of questions.
inline constexpr std::string_view kAppName = "combicalc";

// Captions of message boxes.
inline constexpr std::string_view kCaptionError = "错误";
inline constexpr std::string_view kCaptionWarning = "警告";
inline constexpr std::string_view kCaptionNote = "提示";
inline constexpr std::string_view kCaptionSad = "好悲惨!";

// Tab labels, by list.
inline constexpr std::string_view kTabTemplate = "模板分子";
inline constexpr std::string_view kTabBlock1 = "构件单元一";
inline constexpr std::string_view kTabBlock2 = "构件单元二";

// Combination orders.
inline constexpr std::string_view kOrderTB1B2 = "模板分子 + 构件一 + 构件二 —> 组合分子";
inline constexpr std::string_view kOrderB1TB2 = "构件一 + 模板分子 + 构件二 —> 组合分子";
inline constexpr std::string_view kOrderB1B2T = "构件一 + 构件二 + 模板分子 —> 组合分子";
inline constexpr std::string_view kOrderTB1 = "模板分子 + 构件单元一 —> 组合分子";
inline constexpr std::string_view kOrderB1T = "构件单元一 + 模板分子 —> 组合分子";

// Code stepping failed, by list.
inline constexpr std::string_view kCodeErrorTemplate = "分子模板编号错误！请重新编号！";
inline constexpr std::string_view kCodeErrorBlock1 = "构建单元一错误！请重新编号！";
inline constexpr std::string_view kCodeErrorBlock2 = "构建单元二错误！请重新编号！";

// A start number longer than its field allows.
inline constexpr std::string_view kTooManyCharsBefore = "“请填入不多于";
inline constexpr std::string_view kTooManyCharsAfter = "个的字符。”";

// Editing commands.
inline constexpr std::string_view kEmptyTemplate = "请输入“分子模板”!";
inline constexpr std::string_view kEmptyBlock1 = "请输入“构建单元一”!";
inline constexpr std::string_view kEmptyBlock2 = "请输入“构建单元二”!";
inline constexpr std::string_view kDuplicateBefore = "分子表达式“";
inline constexpr std::string_view kDuplicateAddAfter = "”已存在列表中，要添加吗？";
inline constexpr std::string_view kDuplicateUpdateAfter = "”已存在列表中，要更新吗？";
inline constexpr std::string_view kDuplicateInsertAfter = "”已存在列表中，要插入吗？";
inline constexpr std::string_view kUpdateNoSelection = "请选择需更新的分子构建或构建单元！";
inline constexpr std::string_view kInsertNoSelection = "请选择需要插入的位置！";
inline constexpr std::string_view kDeleteNoSelectionTemplate = "请选择要删除的“分子模板”!";
inline constexpr std::string_view kDeleteNoSelectionBlock1 = "请选择要删除的“构建单元一”!";
inline constexpr std::string_view kDeleteNoSelectionBlock2 = "请选择要删除的“构建单元二”!";
inline constexpr std::string_view kNothingToDelete = "该删的都删完了，没有什么好删的了！";

}  // namespace combicalc::modeltext
