/*
 * Runs a window's file work under a wait cursor and turns a failure, running out of memory
 * included, into a fault and an error box. The read and write functions only wrap their io call in
 * a lambda for RunFileCommand, which calls TryFileWork and, when that returns false,
 * ShowFileError. The cursor object lives inside TryFileWork, so the normal pointer is back before
 * the box opens.
 */
#include "filehelper.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <new>
#include <optional>

#include "ui/gbkstring.h"
#include "ui/messagebox.h"
#include "ui/uitexts.h"

namespace combicalc {

CWaitCursor::CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { Restore(); }

// Override cursors form a stack, so the flag lets one object pop only once: after an early Restore
// the destructor does nothing.
void CWaitCursor::Restore() {
  if (!m_on) return;
  m_on = false;
  QGuiApplication::restoreOverrideCursor();
}

QString FileFaultText(const CFileFault& fault) {
  if (fault.error == 0) return UiText(uitext::kUnknownFault);
  return GbkToQString(fault.ReasonGbk());
}

void ShowFileError(QWidget* window, const QString& path, std::string_view message, const CFileFault& fault) {
  // Both values go into one arg call, so a path that itself contains "%2" is not substituted
  // again.
  const QString text = UiText(message).arg(QDir::toNativeSeparators(path), FileFaultText(fault));
  ShowMessageBox(window, text, UiText(uitext::kErrorCaption), MessageIcon::Error);
}

bool TryFileWork(const QString& path, const FileWork& work, CFileFault& fault, FileCursor cursor) {
  std::optional<CWaitCursor> wait;
  if (cursor == FileCursor::Wait) wait.emplace();
  // Cleared first, so that a work failing without a fault of its own leaves error 0, not a reason
  // from an earlier call.
  fault = CFileFault{};
  try {
    const CUserFile file{QFile::encodeName(path).toStdString()};
    return work(file, fault);
  } catch (const std::bad_alloc&) {
    // What the work built is freed on the way here (a safe writer removes its
    // temporary file), so that the box of the caller finds memory again.
    fault = CFileFault{ENOMEM};
    return false;
  }
}

bool RunFileCommand(QWidget* window, const QString& path, std::string_view message, const FileWork& work) {
  CFileFault fault;
  if (TryFileWork(path, work, fault)) return true;
  ShowFileError(window, path, message, fault);
  return false;
}

bool ReadUserFile(QWidget* window, const QString& path, std::string_view message, std::string& bytes) {
  return RunFileCommand(window, path, message, [&bytes](const CUserFile& file, CFileFault& fault) {
    return ReadFileBytes(file.name, bytes, fault, file.read);
  });
}

bool WriteUserFile(QWidget* window, const QString& path, std::string_view message, std::string_view bytes) {
  return RunFileCommand(window, path, message, [bytes](const CUserFile& file, CFileFault& fault) {
    return WriteFileSafely(file.name, bytes, fault, file.write);
  });
}

bool WriteUserFile(QWidget* window, const QString& path, std::string_view message,
                   const std::function<bool(CSafeFileWriter& writer)>& write) {
  return RunFileCommand(window, path, message, [&write](const CUserFile& file, CFileFault& fault) {
    CSafeFileWriter writer;
    // The chain stops at the first step that fails, so a half-written file is never committed.
    const bool written = writer.Open(file.name, file.write) && write(writer) && writer.Commit();
    fault = writer.Fault();
    return written;
  });
}

}  // namespace combicalc
