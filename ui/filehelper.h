#pragma once
// One way for every window to read and write a user's file (a list, a report,
// a table, a peak list, a picture). A file command of a window:
//  - shows the wait cursor while it works;
//  - never waits on a pipe: a read takes a regular file only, so a pipe that
//    nothing writes is refused at once (kNotRegularFile), and a write refuses a
//    pipe that nothing reads (kNoReader);
//  - catches running out of memory itself (ENOMEM), so that no exception
//    travels through Qt's event dispatch;
//  - ends a failure with one error box over the window, caption "错误": the
//    window's message naming the file and the reason, in Chinese.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "io/file.h"

class QWidget;

namespace combicalc {

// The file a command works on, as the io layer takes it: the path in the file
// system's bytes, and the pipe policy every window keeps. A work passes read
// to the functions that read and write to those that write.
struct CUserFile {
  std::string name;
  ReadSource read = ReadSource::RegularOnly;
  PipeWait write = PipeWait::NoWait;
};

// The work of a file command: reads or writes file, keeping its pipe policy.
// Returns false with the fault when it failed; a failure without a fault of the
// file (a library's own error) leaves fault.error 0.
using FileWork = std::function<bool(const CUserFile& file, CFileFault& fault)>;

// Whether a file command shows the wait cursor while it works.
enum class FileCursor { Wait, Keep };

// Runs the work of a file command on path (as the file dialog gave it) and
// leaves telling a failure to the caller (a save in the background that tells
// it once): returns false with the fault. std::bad_alloc from the work is the
// fault ENOMEM; what the work held is freed on the way.
[[nodiscard]] bool TryFileWork(const QString& path, const FileWork& work, CFileFault& fault,
                               FileCursor cursor = FileCursor::Wait);

// Runs one file command of window on path: TryFileWork, and on a failure the
// error box, message (a text of the tables, UTF-8) with %1 the file and %2 the
// reason (FileFaultText). Returns whether the work succeeded; a caller may
// ignore that, the user has been told.
bool RunFileCommand(QWidget* window, const QString& path, std::string_view message, const FileWork& work);

// Reads the whole file (at most kMaxFileBytes) into bytes, as RunFileCommand.
bool ReadUserFile(QWidget* window, const QString& path, std::string_view message, std::string& bytes);

// Writes bytes to the file through CSafeFileWriter (the old file stays whole
// on a failure), as RunFileCommand.
bool WriteUserFile(QWidget* window, const QString& path, std::string_view message, std::string_view bytes);

// Opens a CSafeFileWriter on the file, lets write fill it and commits it, as
// RunFileCommand. write returns false when a write of the writer failed (the
// writer holds the fault).
bool WriteUserFile(QWidget* window, const QString& path, std::string_view message,
                   const std::function<bool(CSafeFileWriter& writer)>& write);

// The reason a box gives for a fault, in Chinese (from io/texts.h; "未知错误"
// without a fault of the file).
QString FileFaultText(const CFileFault& fault);

// The error box of a failed file command (see RunFileCommand).
void ShowFileError(QWidget* window, const QString& path, std::string_view message, const CFileFault& fault);

// The wait cursor for the life of the object, or until Restore().
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();

 private:
  bool m_on = true;
};

}  // namespace combicalc
