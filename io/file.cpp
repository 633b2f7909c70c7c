#include "file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace combicalc {

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    reason = std::strerror(EISDIR);
    return false;
  }
  auto fail = [&](int error) {
    reason = std::strerror(error);
    ::close(fd);
    bytes = std::string();
    return false;
  };
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxFileBytes) return fail(EFBIG);
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A device or a pipe tells no size; it is read up to the limit.
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) return fail(EFBIG);
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

CSafeFileWriter::~CSafeFileWriter() { Discard(); }

bool CSafeFileWriter::Fail(int error) {
  m_reason = std::strerror(error);
  Discard();
  return false;
}

void CSafeFileWriter::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
}

bool CSafeFileWriter::Open(const std::string& path) {
  Discard();
  m_path = path;
  m_reason.clear();
  // A name in /dev or /proc stands for a device or an open file (/dev/stdout is
  // a link to the file standard output goes to): renaming onto it would put a
  // new file in place of the system's link.
  const bool deviceName = path.starts_with("/dev/") || path.starts_with("/proc/");
  // Renaming onto a symbolic link would put a file in the link's place and
  // leave the file it points to as it was: the file itself is replaced.
  struct stat link {};
  if (!deviceName && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      m_path = real;
      std::free(real);
    }
  }
  struct stat st {};
  const bool exists = ::stat(m_path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (deviceName || (exists && !S_ISREG(st.st_mode))) {
    // A device or a pipe cannot be replaced by renaming; it is written as it is.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return m_fd >= 0 ? true : Fail(errno);
  }
  // Renaming would replace a read-only file; refuse it as opening would, also
  // for the superuser, whom the permission bits do not stop.
  if (exists && ::access(m_path.c_str(), W_OK) != 0) return Fail(errno);
  if (exists && (st.st_mode & 0222) == 0) return Fail(EACCES);

  // A new file gets the usual mode (0666 less the umask); a replacement gets
  // the mode of the file it replaces.
  std::random_device random;
  for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    m_tempPath = m_path + suffix;
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    const int error = errno;
    m_tempPath.clear();
    return Fail(error);
  }
  if (exists && ::fchmod(m_fd, st.st_mode & 07777) != 0) return Fail(errno);
  return true;
}

bool CSafeFileWriter::Write(std::string_view bytes) {
  if (m_fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool CSafeFileWriter::Commit() {
  if (m_fd < 0) return false;
  if (!m_tempPath.empty() && ::fsync(m_fd) != 0) return Fail(errno);
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (!m_tempPath.empty()) {
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) return Fail(errno);
    m_tempPath.clear();
  }
  return true;
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& reason) {
  CSafeFileWriter writer;
  const bool ok = writer.Open(path) && writer.Write(bytes) && writer.Commit();
  if (!ok) reason = writer.Reason();
  return ok;
}

}  // namespace combicalc
