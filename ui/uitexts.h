#pragma once
// The desktop program's own texts: the main dialog's labels and buttons, the
// buttons of message boxes, file errors and the help window, in UTF-8 as
// written here; UiText() gives the QString shown. The tab labels and the
// combination orders are the model's (model/texts.h).

#include <array>
#include <string_view>

namespace combicalc::uitext {

// The caption bar of the main dialog.
inline constexpr std::string_view kDialogTitle = "combicalc";

// Buttons of a page.
inline constexpr std::string_view kAdd = "添加";
inline constexpr std::string_view kUpdate = "更新";
inline constexpr std::string_view kInsert = "插入";
inline constexpr std::string_view kDelete = "删除";
inline constexpr std::string_view kDeleteAll = "全删";

// Numbering directions, in the order of their radio group.
inline constexpr std::string_view kIncrease = "增大";
inline constexpr std::string_view kUnchanged = "不变";
inline constexpr std::string_view kDecrease = "减小";

// Labels and group boxes.
inline constexpr std::string_view kStartNumberLabel = "起始编号:";
inline constexpr std::string_view kCountLabel = "个数:";
inline constexpr std::string_view kDirectionLabel = "编号方式选择：";
inline constexpr std::string_view kOrderLabel = "显示方式选择:";
inline constexpr std::string_view kSymbolGroup = "氨基酸和基团符号选择";
inline constexpr std::string_view kNonSymbol = "非符号";
inline constexpr std::string_view kSymbol = "符号";
inline constexpr std::string_view kCombinationCountLabel = "组合数目:";
inline constexpr std::string_view kProgressLabel = "进度:";
inline constexpr std::string_view kQuantityGroup = "组合结果选择";
inline constexpr std::string_view kWeight = "分子重量";
inline constexpr std::string_view kMass = "分子质量";
inline constexpr std::string_view kDecimalsLabel = "分子重量或分子质量保留的小数位：";

// Buttons shared by the pages.
inline constexpr std::string_view kOk = "确定";
inline constexpr std::string_view kClose = "关闭";
inline constexpr std::string_view kHelp = "帮助";
inline constexpr std::string_view kImport = "注入";
inline constexpr std::string_view kExport = "导出";

// Buttons of message boxes.
inline constexpr std::string_view kBoxOk = "确定";
inline constexpr std::string_view kBoxYes = "是";
inline constexpr std::string_view kBoxNo = "否";
inline constexpr std::string_view kBoxCancel = "取消";

// A list file that cannot be read or written: %1 the file, %2 the reason.
inline constexpr std::string_view kCannotRead = "无法读取文件“%1”：%2";
inline constexpr std::string_view kCannotWrite = "无法写入文件“%1”：%2";

// A message box leaves out the middle of a text of more than a few hundred
// characters (one that quotes an imported line of megabytes): %1 the number
// of characters left out.
inline constexpr std::string_view kLeftOut = " [……此处略去 %1 个字符……] ";

// The result dialog.
inline constexpr std::string_view kResultTitle = "组合结果";
inline constexpr std::string_view kResultHeading = "组合结果如下：";
inline constexpr std::string_view kBack = "返回";
inline constexpr std::string_view kSelectAll = "全选";
inline constexpr std::string_view kCopy = "复制";
inline constexpr std::string_view kSaveAs = "另存为...";
// A report that cannot be saved: %1 the file, %2 the reason.
inline constexpr std::string_view kCannotSave = "无法保存文件“%1”：%2";
inline constexpr std::string_view kErrorCaption = "错误";

// The file dialogs. A filter is the text shown, then "|" and its patterns.
inline constexpr std::string_view kOpenTitle = "打开";
inline constexpr std::string_view kSaveTitle = "另存为";
inline constexpr std::string_view kOpenButton = "打开(&O)";
inline constexpr std::string_view kSaveButton = "保存(&S)";
inline constexpr std::string_view kCancelButton = "取消";
inline constexpr std::string_view kLookIn = "查找范围(&I):";
inline constexpr std::string_view kSaveIn = "保存在(&I):";
inline constexpr std::string_view kFileName = "文件名(&N):";
inline constexpr std::string_view kOpenFileType = "文件类型(&T):";
inline constexpr std::string_view kSaveFileType = "保存类型(&T):";
inline constexpr std::string_view kReplaceQuestion = "%1 已存在。\n要替换它吗？";
inline constexpr std::string_view kYes = "是(&Y)";
inline constexpr std::string_view kNo = "否(&N)";

inline constexpr std::string_view kListFilters[] = {"文本文件 (*.txt)|*.txt", "所有的文件 (*.*)|*.*"};
inline constexpr std::string_view kReportFilters[] = {"Web 页(*.htm;*.html)|*.htm", "文本文件 (*.txt)|*.txt",
                                               "所有的文件 (*.*)|*.*"};

// The help window.
inline constexpr std::string_view kHelpTitle = "combicalc 帮助";
inline constexpr std::string_view kHelpContents = "目录";
inline constexpr std::string_view kHelpBack = "后退";

// Every text above, for checking that the dialog font can show them.
inline constexpr std::array kAll = {
    kDialogTitle, kAdd, kUpdate, kInsert, kDelete, kDeleteAll, kIncrease, kUnchanged, kDecrease,
    kStartNumberLabel, kCountLabel, kDirectionLabel, kOrderLabel, kSymbolGroup, kNonSymbol, kSymbol,
    kCombinationCountLabel, kProgressLabel, kQuantityGroup, kWeight, kMass, kDecimalsLabel, kOk, kClose,
    kHelp, kImport, kExport, kBoxOk, kBoxYes, kBoxNo, kBoxCancel, kCannotRead, kCannotWrite, kLeftOut, kResultTitle,
    kResultHeading, kBack, kSelectAll, kCopy, kSaveAs, kCannotSave, kErrorCaption, kHelpTitle, kHelpContents, kHelpBack,
    kOpenTitle, kSaveTitle, kOpenButton, kSaveButton, kCancelButton, kLookIn, kSaveIn, kFileName, kOpenFileType, kSaveFileType, kReplaceQuestion, kYes, kNo,
    kListFilters[0], kListFilters[1], kReportFilters[0],
};

}  // namespace combicalc::uitext

namespace combicalc::uitext {

// The spreadsheet filters of the report's "另存为...".
inline constexpr std::string_view kCsvFilter = "CSV 表格，逗号分隔 (*.csv)|*.csv";
inline constexpr std::string_view kXlsxFilter = "XLSX 工作簿 (*.xlsx)|*.xlsx";

// The histogram of a run: its button in the result dialog, its window and the
// texts painted on it. %1... as each line says.
inline constexpr std::string_view kHistogramButton = "分布图";
inline constexpr std::string_view kHistogramWindowTitle = "组合分子分布图";
inline constexpr std::string_view kHistogramWeightTitle = "组合分子重量分布";
inline constexpr std::string_view kHistogramMassTitle = "组合分子质量分布";
inline constexpr std::string_view kHistogramWeightAxis = "分子重量 (g/mol)";
inline constexpr std::string_view kHistogramMassAxis = "分子质量 (Da)";
inline constexpr std::string_view kWeightUnit = "g/mol";
inline constexpr std::string_view kMassUnit = "Da";
inline constexpr std::string_view kHistogramCountAxis = "产物个数";
// %1 the products, %2 the mean, %3 the unit, %4 and %5 the smallest and largest value.
inline constexpr std::string_view kHistogramSummary = "共 %1 个产物　　平均值 %2 %3　　范围 %4 – %5 %3";
// After the summary: %1 the products that cannot be weighed.
inline constexpr std::string_view kHistogramNotWeighed = "　　另有 %1 个无法计算";
// The mean's line: %1 the mean.
inline constexpr std::string_view kHistogramMean = "平均值 %1";
// The bin under the mouse: %1 and %2 its edges, %3 the unit, %4 its products.
inline constexpr std::string_view kHistogramBin = "%1 – %2 %3：%4 个产物";
inline constexpr std::string_view kHistogramEmpty = "没有可以计算的组合分子";
inline constexpr std::string_view kHistogramBinWidth = "每格 %1 %2";
inline constexpr std::string_view kPictureFilters[] = {"PNG 图片 (*.png)|*.png", "SVG 图片 (*.svg)|*.svg"};

// The texts above, for checking that the dialog font can show them.
inline constexpr std::array kExportTexts = {
    kCsvFilter, kXlsxFilter, kHistogramButton, kHistogramWindowTitle, kHistogramWeightTitle, kHistogramMassTitle,
    kHistogramWeightAxis, kHistogramMassAxis, kHistogramCountAxis, kHistogramSummary, kHistogramNotWeighed,
    kHistogramMean, kHistogramBin, kHistogramEmpty, kHistogramBinWidth, kPictureFilters[0], kPictureFilters[1],
};

}  // namespace combicalc::uitext
