#pragma once
// File access that the program's reads and saves share: whole-file reads with a
// size limit, and writes that never leave a file half-written.

#include <cstddef>
#include <string>
#include <string_view>

namespace combicalc {

// The most bytes ReadFileBytes reads. Far beyond any list (a run takes 99
// entries); it keeps a device without end (/dev/zero) or a huge file from
// exhausting memory.
inline constexpr size_t kMaxFileBytes = size_t{64} << 20;

// Whether a file name ends in suffix, ASCII letters compared without case
// ("REPORT.HTML" ends in "html"). suffix is lower case.
bool FileNameEndsWith(std::string_view path, std::string_view suffix);

// The program's own fault numbers, beside the errno values.
inline constexpr int kNotRegularFile = -1001;  // a pipe, a device or a socket where a file must be
inline constexpr int kNotInGbk = -1002;        // a character of a text file that GBK has no code for
inline constexpr int kBadUtf8 = -1003;         // a text file marked as UTF-8 that is not
inline constexpr int kBadUtf16 = -1004;        // a text file marked as UTF-16 that is not
inline constexpr int kNoReader = -1005;        // a pipe that nothing reads, where waiting is not wanted

// Why a file could not be read or written.
struct CFileFault {
  int error = 0;           // an errno value or one of the k... numbers above; 0: no fault
  bool folder = false;     // the folder refused (a replacement is made in the folder of the file)
  size_t line = 0;         // for a text fault: the line, counted from 1
  char32_t character = 0;  // for kNotInGbk: the character

  // The reason in English, for the command line ("No such file or directory").
  std::string Reason() const;
  // The reason in Chinese, GBK bytes, for the desktop program.
  std::string ReasonGbk() const;
};

// The reason of an errno value (or a k... number) in Chinese, GBK bytes: the
// common ones from the program's table, any other as a system error with its
// number (never in English: the desktop's boxes are Chinese).
std::string FileErrorReasonGbk(int error);

// Whether writing to a pipe waits for a reader.
enum class PipeWait {
  Wait,    // as the shell does (a command line's output to a named pipe)
  NoWait,  // a pipe that nothing reads is refused at once (kNoReader): a window must not freeze
};

// Which files a read takes.
enum class ReadSource {
  Any,          // pipes and devices too (a command line's /dev/stdin or <(...))
  RegularOnly,  // refuses anything else without waiting for it (a pipe without writer)
};

// Reads a whole file into bytes. Returns false, with the fault and bytes
// empty, when it cannot be opened or read (a missing file, a folder, no
// permission, a read error), holds more than kMaxFileBytes (EFBIG), or, with
// RegularOnly, is no regular file (kNotRegularFile). With RegularOnly the file
// is opened without blocking, so a pipe that nobody writes is refused at once.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::string& bytes, CFileFault& fault,
                                 ReadSource source = ReadSource::Any);
// The same, with the English reason.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// Writes a file so that a failure never leaves it half-written. Where it goes
// is decided by what the name stands for, following symbolic links (a link
// whose target does not exist yet creates that target; a loop of links is an
// error): a regular file, or a new name, is written to a temporary file with a
// short name in the same folder, which then replaces it and takes the old
// file's permission bits (read, write, execute; not set-user-ID, set-group-ID
// or sticky) and, where the process may, its owner and group; a device, a
// pipe or a socket, and a file a process holds open (/dev/stdout, /dev/fd/N),
// is written in place, appended to and never truncated. A read-only target is
// refused rather than replaced. Every call returns false with the fault when
// it fails; after a failure the old file is whole and the temporary file gone.
// While a temporary file exists, the handlers of InstallTemporaryFileCleanup
// remove it when the process is ended by a signal.
class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  [[nodiscard]] bool Open(const std::string& path, PipeWait wait = PipeWait::Wait);
  [[nodiscard]] bool Write(std::string_view bytes);
  // Finishes the file: flushes, and puts the temporary file in place.
  [[nodiscard]] bool Commit();

  const CFileFault& Fault() const { return m_fault; }
  // The errno value (or k... number) of the failure; 0 before any.
  int Error() const { return m_fault.error; }
  std::string Reason() const { return m_fault.Reason(); }
  std::string ReasonGbk() const { return m_fault.ReasonGbk(); }

 private:
  bool Fail(int error, bool folder = false);
  void Discard();

  std::string m_path;
  std::string m_tempPath;  // empty when writing in place
  int m_slot = -1;         // where the signal handlers find m_tempPath
  int m_fd = -1;
  CFileFault m_fault;
};

// Writes bytes to path through CSafeFileWriter.
[[nodiscard]] bool WriteFileSafely(const std::string& path, std::string_view bytes, CFileFault& fault,
                                   PipeWait wait = PipeWait::Wait);
[[nodiscard]] bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& reason);

// Whether two names stand for one regular file, whatever the path to it:
// links followed, the same device and inode (a hard link is the same file).
// False when either name leads to nothing or to no regular file (a terminal,
// a pipe), which writing cannot replace.
bool IsSameRegularFile(const std::string& a, const std::string& b);

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE that remove the
// temporary file of an unfinished safe write and then end the process by the
// signal as before. A signal the process ignores stays ignored. Call once,
// early in main().
void InstallTemporaryFileCleanup();

}  // namespace combicalc
