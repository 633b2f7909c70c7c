#pragma once
// The texts of file access: why a file could not be read or written. The
// command-line tool says it in English, the desktop program in Chinese
// (written here in UTF-8; TextGbk() gives the GBK bytes the program shows).

#include <array>
#include <string_view>

namespace combicalc::iotext {

// Chinese reasons for the common error numbers; the rest use strerror.
inline constexpr std::string_view kNoSuchFile = "文件或文件夹不存在";
inline constexpr std::string_view kNoPermission = "没有访问权限";
inline constexpr std::string_view kDiskFull = "磁盘已满";
inline constexpr std::string_view kReadOnlyFileSystem = "文件系统是只读的";
inline constexpr std::string_view kIsFolder = "这是一个文件夹，不是文件";
inline constexpr std::string_view kFileTooLarge = "文件太大";
inline constexpr std::string_view kNameTooLong = "文件名太长";
inline constexpr std::string_view kNotFolder = "路径中的一项不是文件夹";
inline constexpr std::string_view kLinkLoop = "符号链接形成了循环";
inline constexpr std::string_view kOutOfMemory = "内存不足";
inline constexpr std::string_view kInputOutput = "读写设备时出错";
inline constexpr std::string_view kBusy = "文件或设备正忙";
inline constexpr std::string_view kTooManyOpen = "打开的文件太多";
inline constexpr std::string_view kNoDevice = "设备不存在或无法打开（例如套接字）";
inline constexpr std::string_view kInvalidName = "文件名无效或文件系统不接受此操作";
inline constexpr std::string_view kNotSupported = "文件系统不支持此操作";
inline constexpr std::string_view kTryAgain = "资源暂时不可用";
inline constexpr std::string_view kCrossDevice = "不能跨文件系统移动文件";
inline constexpr std::string_view kStale = "网络文件已失效";
// Any other error number: %1 the number. (The desktop shows no English words.)
inline constexpr std::string_view kOtherError = "系统错误（错误号 %1）";

// The program's own reasons, English then Chinese.
inline constexpr std::string_view kNotRegularEn = "not a regular file";
inline constexpr std::string_view kNotRegular = "不是普通文件（例如管道或设备）";
inline constexpr std::string_view kNoReaderEn = "no program reads from the pipe";
inline constexpr std::string_view kNoReader = "没有程序从该管道读取";
// A reason that concerns the folder a replacement is made in: %1 the reason.
inline constexpr std::string_view kFolderEn = "the folder cannot be written (%1)";
inline constexpr std::string_view kFolder = "无法写入文件所在的文件夹（%1）";
// A text file that cannot be read as text: %1 the line, %2 the character (U+XXXX).
inline constexpr std::string_view kNotInGbkEn = "line %1: the character %2 cannot be written in GBK";
inline constexpr std::string_view kNotInGbk = "第 %1 行：字符 %2 无法用 GBK 表示";
inline constexpr std::string_view kBadUtf8En = "line %1: not valid UTF-8 text";
inline constexpr std::string_view kBadUtf8 = "第 %1 行：不是有效的 UTF-8 文本";
inline constexpr std::string_view kBadUtf16En = "line %1: not valid UTF-16 text";
inline constexpr std::string_view kBadUtf16 = "第 %1 行：不是有效的 UTF-16 文本";

// Every Chinese text above, for checking that each has a GBK form.
inline constexpr std::array kAllChinese = {kNoSuchFile,   kNoPermission, kDiskFull,  kReadOnlyFileSystem, kIsFolder,
                                           kFileTooLarge, kNameTooLong,  kNotFolder, kLinkLoop,           kOutOfMemory,
                                           kNotRegular,   kNoReader,     kFolder,    kNotInGbk,           kBadUtf8,
                                           kBadUtf16,     kInputOutput,  kBusy,      kTooManyOpen,        kNoDevice,
                                           kInvalidName,  kNotSupported, kTryAgain,  kCrossDevice,        kStale,
                                           kOtherError};

}  // namespace combicalc::iotext
