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

// Reads a whole file into bytes. Returns false, with the reason in words and
// bytes empty, when it cannot be opened or read (a missing file, a folder, no
// permission, a read error) or holds more than kMaxFileBytes ("File too large").
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// Writes a file so that a failure never leaves it half-written: a regular file
// (or a new one) is written to a temporary file beside it, which then replaces it;
// a device or a pipe, and any name in /dev or /proc (/dev/null, /dev/full,
// /dev/stdout), is written directly. A read-only target is refused rather than
// replaced; through a symbolic link the file it points to is replaced and the
// link stays. Every call returns false with the reason in words when it fails;
// after a failure the old file is whole and the temporary file is gone.
class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  [[nodiscard]] bool Open(const std::string& path);
  [[nodiscard]] bool Write(std::string_view bytes);
  // Finishes the file: flushes, and puts the temporary file in place.
  [[nodiscard]] bool Commit();

  const std::string& Reason() const { return m_reason; }

 private:
  bool Fail(int error);
  void Discard();

  std::string m_path;
  std::string m_tempPath;  // empty when writing directly
  int m_fd = -1;
  std::string m_reason;
};

// Writes bytes to path through CSafeFileWriter.
[[nodiscard]] bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace combicalc
