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
// A run that the memory left cannot hold.
inline constexpr std::string_view kOutOfMemory = "内存不足，无法完成组合计算。";
// Any other command that the memory left cannot hold (copying a whole library,
// opening a window on it): the command is dropped and the program goes on.
inline constexpr std::string_view kOutOfMemoryCommand = "内存不足，无法完成这一操作。";

// A message box leaves out the middle of a text of more than a few hundred
// characters (one that quotes an imported line of megabytes): %1 the number
// of characters left out.
inline constexpr std::string_view kLeftOut = " [……此处略去 %1 个字符……] ";

// The lists kept from the last run could not be read back: %1 the file as
// renamed aside, %2 the reason.
inline constexpr std::string_view kStateDamaged =
    "上次的列表和设置无法读出（%2），文件已改名为“%1”；程序以空列表开始。";

// The desktop program cannot open its window (on the terminal, before any
// window exists): the problem follows the first text.
inline constexpr std::string_view kNoDisplayBefore = "combicalc: the desktop program cannot open its window: ";
inline constexpr std::string_view kNoDisplayAdvice =
    "Start it on a graphical desktop, or without a screen under Xvfb (xvfb-run combicalc), or with no\n"
    "window at all with QT_QPA_PLATFORM=offscreen; the command-line tool needs no display\n"
    "(combicalc --help).\n";

// The result dialog.
inline constexpr std::string_view kResultTitle = "组合结果";
inline constexpr std::string_view kResultHeading = "组合结果如下：";
inline constexpr std::string_view kBack = "返回";
inline constexpr std::string_view kSelectAll = "全选";
inline constexpr std::string_view kCopy = "复制";
inline constexpr std::string_view kSaveAs = "另存为...";
// The report view's context menu: 复制, 复制为表格 and 全选.
inline constexpr std::string_view kCopyAsTable = "复制为表格";
// Stops a table that is being written in the background.
inline constexpr std::string_view kCancelSave = "取消";
// A report that cannot be saved: %1 the file, %2 the reason.
inline constexpr std::string_view kCannotSave = "无法保存文件“%1”：%2";
inline constexpr std::string_view kErrorCaption = "错误";
// The reason of a failed file command that is no fault of the file (a
// library's own error).
inline constexpr std::string_view kUnknownFault = "未知错误";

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
// The type column of the file list: a folder, a file without an extension,
// a file by its extension (%1, in capitals).
inline constexpr std::string_view kFolderType = "文件夹";
inline constexpr std::string_view kFileType = "文件";
inline constexpr std::string_view kSuffixFileType = "%1 文件";
inline constexpr std::string_view kReplaceQuestion = "%1 已存在。\n要替换它吗？";
inline constexpr std::string_view kYes = "是(&Y)";
inline constexpr std::string_view kNo = "否(&N)";

inline constexpr std::string_view kListFilters[] = {"文本文件 (*.txt)|*.txt", "所有的文件 (*.*)|*.*"};
// Every pattern a filter's text names is listed: Qt would read the report's
// first one as a single pattern, as it separates patterns by blanks.
inline constexpr std::string_view kReportFilters[] = {"Web 页(*.htm;*.html)|*.htm;*.html", "文本文件 (*.txt)|*.txt",
                                                      "所有的文件 (*.*)|*.*"};

// The help window.
inline constexpr std::string_view kHelpTitle = "combicalc 帮助";
inline constexpr std::string_view kHelpContents = "目录";
inline constexpr std::string_view kHelpBack = "后退";

// The mass-spectrum window, opened from the result dialog.
inline constexpr std::string_view kMatchButton = "质谱匹配...";
inline constexpr std::string_view kMatchTitle = "质谱匹配";
inline constexpr std::string_view kPeaksGroup = "峰列表（每行一个 m/z，可跟强度）";
inline constexpr std::string_view kLoadPeaks = "打开峰列表...";
// A peak file too large to show: %1 the file, %2 the number of peaks.
inline constexpr std::string_view kPeaksLoaded = "已载入“%1”：%2 个峰";
inline constexpr std::string_view kIonsGroup = "离子";
inline constexpr std::string_view kPositiveIons = "正离子";
inline constexpr std::string_view kNegativeIons = "负离子";
inline constexpr std::string_view kAddIon = "添加";
// A typed ion that cannot be read: %1 the text.
inline constexpr std::string_view kBadIon =
    "“%1”不是可识别的离子。\n请写作 [kM+X-Y]z+ 或 [kM+X-Y]z-，例如 [M+ACN+H]+、[2M+Na]+、[M-2H]2-；"
    "X、Y 为元素式或缩写 ACN、FA、MeOH、HCOO、TFA、DMSO。";
inline constexpr std::string_view kToleranceLabel = "容差：";
inline constexpr std::string_view kPpm = "ppm";
inline constexpr std::string_view kDa = "Da";
inline constexpr std::string_view kListMissing = "列出未检出的产物";
inline constexpr std::string_view kRunMatch = "匹配";
inline constexpr std::string_view kFindLabel = "查找 m/z：";
inline constexpr std::string_view kMatchesTab = "匹配结果";
inline constexpr std::string_view kIsobarsTab = "同质量组";
// The pattern view beside the match table: %1 formula, %2 ion.
inline constexpr std::string_view kPatternTitle = "%1 %2 同位素峰";
inline constexpr std::string_view kPatternNone = "选择一行匹配结果，即显示其产物的同位素峰与观测峰";
inline constexpr std::string_view kPatternTheory = "理论";
inline constexpr std::string_view kPatternObserved = "观测";
inline constexpr std::string_view kPatternOther = "其他峰";
inline constexpr std::string_view kNoIonChosen = "请至少选择一种离子！";
// %1 peaks, %2 matches, %3 peaks without a candidate, %4 products no peak matched.
inline constexpr std::string_view kMatchSummary = "%1 个峰：%2 个匹配，%3 个峰未匹配，%4 个产物未检出";
// %1 the m/z typed, %2 its candidates.
inline constexpr std::string_view kFindSummary = "m/z %1 的候选：%2 个";
// %1 products, %2 formulas, %3 formulas told apart, %4 the tolerance, %5 the
// ion, %6 products sharing a formula, %7 the formulas they share.
inline constexpr std::string_view kIsobarSummary =
    "%1 个产物，%2 种分子式，其中 %3 种在 %4 内可区分（%5 离子）；%6 个产物共用 %7 种分子式";
// Appended when some formulas have neighbours: %1 the widest span with its unit.
inline constexpr std::string_view kIsobarSpan = "；分子式与其近邻最多相差 %1";
inline constexpr std::string_view kMatchColumns[] = {
    "状态", "峰 m/z", "强度",       "离子", "理论 m/z", "误差 (ppm)", "误差 (mDa)", "候选数",
    "名次", "同位素", "同位素得分", "电荷", "序号",     "分子编号",   "分子式",     "单同位素质量"};
// The parts' columns: %1 the part, 1 to 3.
inline constexpr std::string_view kPartColumn = "组分%1";
inline constexpr std::string_view kStatusMatch = "匹配";
inline constexpr std::string_view kStatusUnmatched = "未匹配";
inline constexpr std::string_view kStatusMissing = "未检出";
inline constexpr std::string_view kStatusIsotope = "同位素峰";
// A row of the match table for the products of one formula: %1 products.
inline constexpr std::string_view kGroupProducts = "%1 个产物";
// The same for side products of one formula (one partial combination of
// several parents among them).
inline constexpr std::string_view kGroupSideProducts = "%1 个副产物";
inline constexpr std::string_view kStatusCannotMake = "无法计算";
// Side products: their status, the columns after the parts, the option boxes.
inline constexpr std::string_view kStatusSide = "副产物";
inline constexpr std::string_view kSideColumns[] = {"变化", "母体序号"};
inline constexpr std::string_view kSideGroup = "同时查找副产物";
inline constexpr std::string_view kSideDeletions = "缺一个组分";
// The coverage tab: one row per product.
inline constexpr std::string_view kCoverageTab = "产物覆盖";
inline constexpr std::string_view kCoverageColumns[] = {"状态",         "序号",        "分子编号",       "分子式",
                                                        "单同位素质量", "检出离子",    "最小误差 (ppm)", "强度合计",
                                                        "同式产物数",   "近邻分子式数"};
inline constexpr std::string_view kStatusSeenUnique = "检出（唯一）";
inline constexpr std::string_view kStatusSeenShared = "检出（不唯一）";
inline constexpr std::string_view kStatusNotSeen = "未检出";
// %1 seen, %2 products, %3 seen unambiguously, %4 formulas, %5 told apart, %6 the tolerance.
inline constexpr std::string_view kCoverageSummary =
    "%2 个产物中检出 %1 个（%3 个无歧义）；%4 种分子式，其中 %5 种在 %6 内可区分";
inline constexpr std::string_view kIsobarColumns[] = {"分子式",       "离子 m/z",     "同式产物数", "近邻分子式数",
                                                      "最近的分子式", "最近差 (ppm)", "跨度 (ppm)", "序号",
                                                      "分子编号",     "单同位素质量"};
inline constexpr std::string_view kPeakFilters[] = {
    "峰列表 (*.txt;*.csv;*.tsv;*.mgf;*.mzML;*.mzXML)|*.txt;*.csv;*.tsv;*.mgf;*.mzML;*.mzXML", "所有的文件 (*.*)|*.*"};
inline constexpr std::string_view kMatchFilters[] = {"制表符分隔 (*.tsv)|*.tsv", "逗号分隔 (*.csv)|*.csv",
                                                     "XLSX 工作簿 (*.xlsx)|*.xlsx",
                                                     "Web 页(*.htm;*.html)|*.htm;*.html"};
// Problems of a peak list: %1 the list (a file name or kPastedPeaks), %2 the line.
inline constexpr std::string_view kPastedPeaks = "粘贴的峰列表";
inline constexpr std::string_view kPeakCannotRead = "无法读取峰列表“%1”：%2";
inline constexpr std::string_view kPeakNoPeaks = "峰列表“%1”中没有峰（每行一个 m/z）";
inline constexpr std::string_view kPeakAtLine = "峰列表“%1”第 %2 行：%3";
// The problem on the line: %1 the value at fault.
inline constexpr std::string_view kPeakNotNumber = "“%1”不是数字";
inline constexpr std::string_view kPeakNotFinite = "“%1”不是有限的数";
inline constexpr std::string_view kPeakNotPositive = "m/z“%1”不大于零";
inline constexpr std::string_view kPeakTooManyValues = "多出第三个值“%1”（每行一个 m/z 和一个强度）";
inline constexpr std::string_view kPeakLineTooLong = "一行超过 %1 字节";
inline constexpr std::string_view kPeakDecimalComma =
    "“%1”像是用逗号作小数点（所有 m/z 都是整数）：请勾选“小数逗号”，或用空格或制表符分隔 m/z 和强度";
// Read a comma in a peak list as the decimal mark.
inline constexpr std::string_view kDecimalComma = "小数逗号";
// Choosing the scans of a spectrum file (or the rows of a table with retention times).
inline constexpr std::string_view kScanLabel = "扫描号：";
inline constexpr std::string_view kRtLabel = "保留时间（分钟）：";
// %1 what was typed.
inline constexpr std::string_view kBadRtWindow = "保留时间“%1”应写作“从-到”（分钟），例如 5-6.5";
inline constexpr std::string_view kBadScan = "扫描号“%1”不是整数";
inline constexpr std::string_view kScanOrRt = "扫描号和保留时间只能选择其一";
// A spectrum file loaded: %1 the file, %2 the MS1 scans, %3 the peaks they were merged into.
inline constexpr std::string_view kSpectrumLoaded = "已载入“%1”：%2 个 MS1 扫描合并为 %3 个峰";
// Problems not on one line: %1 the list, %2 the problem.
inline constexpr std::string_view kPeakProblem = "峰列表“%1”：%2";
inline constexpr std::string_view kPeakNoRows = "峰列表“%1”的表头下没有数据行";
inline constexpr std::string_view kPeakNoBlocks = "峰列表“%1”中没有 BEGIN IONS … END IONS 谱块";
inline constexpr std::string_view kPeakNoCentroids = "峰列表“%1”所选的 MS1 扫描中没有质心峰";
inline constexpr std::string_view kPeakNoMzColumn = "表头“%1”中没有 m/z 列（列名为 m/z、mz 或 row m/z）";
inline constexpr std::string_view kPeakMissingValue = "“%1”列没有值";
inline constexpr std::string_view kPeakExtraValue = "“%1”超出了表头的列数";
inline constexpr std::string_view kPeakNoPrecursor = "谱块没有 PEPMASS（母离子的 m/z）";
inline constexpr std::string_view kPeakUnclosed = "BEGIN IONS 没有对应的 END IONS（文件不完整？）";
inline constexpr std::string_view kPeakOutsideBlock = "“%1”不在 BEGIN IONS … END IONS 谱块内";
inline constexpr std::string_view kPeakBlockWithoutTime = "谱块没有 RTINSECONDS，无法按保留时间选择";
inline constexpr std::string_view kPeakNoTimes =
    "没有保留时间，无法按保留时间选择（需要带 rt 列的表格、带 RTINSECONDS 的 MGF、mzML 或 mzXML）";
// %1 the window, e.g. 5-6.5.
inline constexpr std::string_view kPeakNothingInWindow = "保留时间 %1 分钟内没有峰或 MS1 扫描";
inline constexpr std::string_view kPeakNoMs1 = "没有 MS1 扫描";
inline constexpr std::string_view kPeakNoScan = "没有编号为 %1 的 MS1 扫描";
inline constexpr std::string_view kPeakScanNotForFormat = "扫描号只适用于 mzML 和 mzXML 文件";
// %1 mzML or mzXML, %2 the reader's words.
inline constexpr std::string_view kPeakSpectrumDamaged = "不是可读的 %1 文件（%2）";
inline constexpr std::string_view kPeakNoReader = "无法读取 %1：缺少读取模块（%2）";
// %1 the scan.
inline constexpr std::string_view kPeakProfile = "扫描 %1 是轮廓（profile）谱图：请先进行质心化（峰提取）";
inline constexpr std::string_view kPeakBadCentroid = "扫描 %1 含有不是有限数的 m/z 或强度，或不大于零的 m/z";

// Every text above, for checking that the dialog font can show them.
inline constexpr std::array kAll = {
    kDialogTitle,
    kAdd,
    kUpdate,
    kInsert,
    kDelete,
    kDeleteAll,
    kIncrease,
    kUnchanged,
    kDecrease,
    kStartNumberLabel,
    kCountLabel,
    kDirectionLabel,
    kOrderLabel,
    kSymbolGroup,
    kNonSymbol,
    kSymbol,
    kCombinationCountLabel,
    kProgressLabel,
    kQuantityGroup,
    kWeight,
    kMass,
    kDecimalsLabel,
    kOk,
    kClose,
    kHelp,
    kImport,
    kExport,
    kBoxOk,
    kBoxYes,
    kBoxNo,
    kBoxCancel,
    kCannotRead,
    kCannotWrite,
    kOutOfMemory,
    kOutOfMemoryCommand,
    kLeftOut,
    kResultTitle,
    kResultHeading,
    kBack,
    kSelectAll,
    kCopy,
    kSaveAs,
    kCopyAsTable,
    kCannotSave,
    kErrorCaption,
    kUnknownFault,
    kCancelSave,
    kHelpTitle,
    kHelpContents,
    kHelpBack,
    kOpenTitle,
    kSaveTitle,
    kOpenButton,
    kSaveButton,
    kCancelButton,
    kLookIn,
    kSaveIn,
    kFileName,
    kOpenFileType,
    kSaveFileType,
    kReplaceQuestion,
    kYes,
    kNo,
    kListFilters[0],
    kListFilters[1],
    kReportFilters[0],
    kFolderType,
    kFileType,
    kSuffixFileType,
    kStateDamaged,
    kMatchButton,
    kMatchTitle,
    kPeaksGroup,
    kLoadPeaks,
    kPeaksLoaded,
    kIonsGroup,
    kPositiveIons,
    kNegativeIons,
    kAddIon,
    kBadIon,
    kToleranceLabel,
    kListMissing,
    kRunMatch,
    kFindLabel,
    kMatchesTab,
    kIsobarsTab,
    kPatternTitle,
    kPatternNone,
    kPatternTheory,
    kPatternObserved,
    kPatternOther,
    kNoIonChosen,
    kMatchSummary,
    kFindSummary,
    kIsobarSummary,
    kMatchColumns[0],
    kMatchColumns[1],
    kMatchColumns[2],
    kMatchColumns[3],
    kMatchColumns[4],
    kMatchColumns[5],
    kMatchColumns[6],
    kMatchColumns[7],
    kMatchColumns[8],
    kMatchColumns[9],
    kMatchColumns[10],
    kMatchColumns[11],
    kMatchColumns[12],
    kMatchColumns[13],
    kMatchColumns[14],
    kMatchColumns[15],
    kPartColumn,
    kStatusMatch,
    kStatusUnmatched,
    kStatusMissing,
    kStatusIsotope,
    kGroupProducts,
    kGroupSideProducts,
    kStatusCannotMake,
    kStatusSide,
    kSideColumns[0],
    kSideColumns[1],
    kSideGroup,
    kSideDeletions,
    kCoverageTab,
    kCoverageColumns[0],
    kCoverageColumns[1],
    kCoverageColumns[2],
    kCoverageColumns[3],
    kCoverageColumns[4],
    kCoverageColumns[5],
    kCoverageColumns[6],
    kCoverageColumns[7],
    kCoverageColumns[8],
    kCoverageColumns[9],
    kStatusSeenUnique,
    kStatusSeenShared,
    kStatusNotSeen,
    kCoverageSummary,
    kIsobarColumns[0],
    kIsobarColumns[1],
    kIsobarColumns[2],
    kIsobarColumns[3],
    kIsobarColumns[4],
    kIsobarColumns[5],
    kIsobarColumns[6],
    kIsobarColumns[7],
    kIsobarColumns[8],
    kIsobarColumns[9],
    kIsobarSpan,
    kPeakFilters[0],
    kMatchFilters[0],
    kMatchFilters[1],
    kMatchFilters[2],
    kMatchFilters[3],
    kPastedPeaks,
    kPeakCannotRead,
    kPeakNoPeaks,
    kPeakAtLine,
    kPeakNotNumber,
    kPeakNotFinite,
    kPeakNotPositive,
    kPeakTooManyValues,
    kPeakLineTooLong,
    kPeakDecimalComma,
    kDecimalComma,
    kScanLabel,
    kRtLabel,
    kBadRtWindow,
    kBadScan,
    kScanOrRt,
    kSpectrumLoaded,
    kPeakProblem,
    kPeakNoRows,
    kPeakNoBlocks,
    kPeakNoCentroids,
    kPeakNoMzColumn,
    kPeakMissingValue,
    kPeakExtraValue,
    kPeakNoPrecursor,
    kPeakUnclosed,
    kPeakOutsideBlock,
    kPeakBlockWithoutTime,
    kPeakNoTimes,
    kPeakNothingInWindow,
    kPeakNoMs1,
    kPeakNoScan,
    kPeakScanNotForFormat,
    kPeakSpectrumDamaged,
    kPeakNoReader,
    kPeakProfile,
    kPeakBadCentroid,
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
    kCsvFilter,           kXlsxFilter,          kHistogramButton,   kHistogramWindowTitle, kHistogramWeightTitle,
    kHistogramMassTitle,  kHistogramWeightAxis, kHistogramMassAxis, kHistogramCountAxis,   kHistogramSummary,
    kHistogramNotWeighed, kHistogramMean,       kHistogramBin,      kHistogramEmpty,       kHistogramBinWidth,
    kPictureFilters[0],   kPictureFilters[1],
};

}  // namespace combicalc::uitext

namespace combicalc::uitext {

// The state file's reasons for being no state (beside the file reasons of io/).
inline constexpr std::string_view kStateNotJson = "不是有效的 JSON 文本";
inline constexpr std::string_view kStateNotOurs = "不是 combicalc 的状态文件";
// %1 the version the file names.
inline constexpr std::string_view kStateOtherVersion = "是本程序不认识的版本 %1";
inline constexpr std::string_view kStateIncomplete = "内容不完整或已损坏";

// Values of the state file that the dialog would not accept, put aside while
// the rest loads: %1 the values named below, joined by "；", %2 the file the
// whole state was copied to.
inline constexpr std::string_view kStateSetAside =
    "上次的列表和设置中有对话框不接受的值，已略去：%1。其余照常读入；原文件另存为“%2”。";
// The value, each as "where “value”（why）": %1 the list's tab label.
inline constexpr std::string_view kAsideEntry = "%1的条目";
inline constexpr std::string_view kAsideStart = "%1的起始编号";
inline constexpr std::string_view kAsideDirection = "%1的编号方式";
inline constexpr std::string_view kAsideOrder = "显示方式";
inline constexpr std::string_view kAsideSymbols = "氨基酸和基团符号选择";
inline constexpr std::string_view kAsideQuantity = "组合结果选择";
inline constexpr std::string_view kAsideDecimals = "小数位";
// %1 where, %2 the value, %3 why.
inline constexpr std::string_view kAsideValue = "%1“%2”（%3）";
inline constexpr std::string_view kAsideNotGbk = "含有 GBK 没有的字符";
inline constexpr std::string_view kAsideEmpty = "是空白";
// %1 the most characters.
inline constexpr std::string_view kAsideTooLong = "多于%1个字符";
inline constexpr std::string_view kAsideNotOffered = "不是可选的一项";
inline constexpr std::string_view kAsideNotDecimals = "不是 0 到 9 的整数";
// After the values named: %1 the number of the others.
inline constexpr std::string_view kAsideMore = "另有 %1 项";

// Another window keeps its state in the usual file: %1 its process, %2 that
// file, %3 the file of this window.
inline constexpr std::string_view kStateOtherWindow =
    "另一个 combicalc 窗口（进程 %1）正在使用“%2”；本窗口的列表和设置另存于“%3”，两个窗口互不覆盖。"
    "以后同时打开两个窗口时，第二个窗口读回这些列表。";

// The state could not be saved: %1 the file, %2 the reason. Told once; the
// program keeps trying.
inline constexpr std::string_view kStateNotSaved =
    "无法保存列表和设置到“%1”：%2。程序会继续尝试保存；在此之前，请用“导出”保存需要保留的列表。";
// The same when the dialog closes: the question whether to close all the same.
inline constexpr std::string_view kStateNotSavedAtClose =
    "无法保存列表和设置到“%1”：%2。关闭后，本次的列表和设置将丢失。仍要关闭吗？";

// Undo of the lists' edits: the commands, and the steps they name (%1 the
// entry, or the number of entries).
inline constexpr std::string_view kUndo = "撤销";
inline constexpr std::string_view kRedo = "重做";
inline constexpr std::string_view kStepAdd = "添加“%1”";
inline constexpr std::string_view kStepUpdate = "更新“%1”";
inline constexpr std::string_view kStepInsert = "插入“%1”";
inline constexpr std::string_view kStepDelete = "删除“%1”";
inline constexpr std::string_view kStepDeleteAll = "全删（%1 个）";
inline constexpr std::string_view kStepImport = "注入（%1 个）";
// 全删 of more than one entry asks first: %1 the list's tab label, %2 its entries.
inline constexpr std::string_view kDeleteAllQuestion =
    "要删除“%1”中的全部 %2 个分子表达式吗？删除后可用“撤销”（Ctrl+Z）恢复。";

// The texts above, for checking that the dialog font can show them.
inline constexpr std::array kStateTexts = {
    kStateNotJson,
    kStateNotOurs,
    kStateOtherVersion,
    kStateIncomplete,
    kStateSetAside,
    kAsideEntry,
    kAsideStart,
    kAsideDirection,
    kAsideOrder,
    kAsideSymbols,
    kAsideQuantity,
    kAsideDecimals,
    kAsideValue,
    kAsideNotGbk,
    kAsideEmpty,
    kAsideTooLong,
    kAsideNotOffered,
    kAsideNotDecimals,
    kAsideMore,
    kStateOtherWindow,
    kStateNotSaved,
    kStateNotSavedAtClose,
    kUndo,
    kRedo,
    kStepAdd,
    kStepUpdate,
    kStepInsert,
    kStepDelete,
    kStepDeleteAll,
    kStepImport,
    kDeleteAllQuestion,
};

}  // namespace combicalc::uitext
