#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "gbk.h"
#include "texts.h"

namespace combicalc {
namespace {

std::string Replace(std::string_view format, std::string_view marker, std::string_view value) {
  std::string out(format);
  const size_t at = out.find(marker);
  if (at != std::string::npos) out.replace(at, marker.size(), value);
  return out;
}

std::string CharacterCode(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// A text fault's reason: the line, and the character where one is named.
std::string TextReason(std::string_view format, const CFileFault& fault) {
  return Replace(Replace(format, "%1", std::to_string(fault.line)), "%2", CharacterCode(fault.character));
}

// --- Removing the temporary file when a signal ends the process -----------
//
// The handler may only use async-signal-safe calls: the path of each
// unfinished temporary file is copied in advance into a fixed buffer, which
// the handler passes to unlink().

struct TempSlot {
  std::atomic<int> active{0};
  char path[PATH_MAX + 1] = {};
};
std::array<TempSlot, 4> g_tempSlots;

int RegisterTemporaryFile(const std::string& path) {
  if (path.size() > PATH_MAX) return -1;
  for (size_t i = 0; i < g_tempSlots.size(); ++i) {
    TempSlot& slot = g_tempSlots[i];
    int expected = 0;
    // 2 marks a slot being filled: taken, but not yet for the handler.
    if (!slot.active.compare_exchange_strong(expected, 2)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.active.store(1);
    return static_cast<int>(i);
  }
  return -1;
}

void UnregisterTemporaryFile(int slot) {
  if (slot >= 0) g_tempSlots[static_cast<size_t>(slot)].active.store(0);
}

extern "C" void RemoveTemporaryFilesAndDie(int signal) {
  for (TempSlot& slot : g_tempSlots) {
    if (slot.active.load() == 1) ::unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // Blocked while the handler runs; delivered with its default action on return.
  ::raise(signal);
}

// --- Where a write goes ----------------------------------------------------

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for, links followed.
struct Target {
  std::string path;      // the file itself, no link
  bool exists = false;   // st holds its status
  bool inPlace = false;  // a file under /proc: a process's open file (/dev/stdout) or the kernel's
  struct stat st {};
};

// Follows the name through its links; a link whose target is missing gives
// that target as a new file. Returns an errno value, 0 on success.
int Resolve(const std::string& name, Target& target) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  std::string path = name;
  for (int links = 0;; ++links) {
    // The folder as the kernel sees it, so that /dev/fd/1 shows it is under /proc.
    if (char* real = ::realpath(FolderOf(path).c_str(), nullptr)) {
      const std::string folder = real;
      std::free(real);
      path = (folder == "/" ? "" : folder) + "/" + NameOf(path);
    }
    if (path.starts_with("/proc/")) {
      target.inPlace = true;
      return 0;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target.path = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.path = path;
      target.exists = true;
      target.st = st;
      return 0;
    }
    if (links == kMaxLinks) return ELOOP;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
}

}  // namespace

std::string FileErrorReasonGbk(int error) {
  switch (error) {
    case ENOENT:
      return TextGbk(iotext::kNoSuchFile);
    case EACCES:
    case EPERM:
      return TextGbk(iotext::kNoPermission);
    case ENOSPC:
    case EDQUOT:
      return TextGbk(iotext::kDiskFull);
    case EROFS:
      return TextGbk(iotext::kReadOnlyFileSystem);
    case EISDIR:
      return TextGbk(iotext::kIsFolder);
    case EFBIG:
      return TextGbk(iotext::kFileTooLarge);
    case ENAMETOOLONG:
      return TextGbk(iotext::kNameTooLong);
    case ENOTDIR:
      return TextGbk(iotext::kNotFolder);
    case ELOOP:
      return TextGbk(iotext::kLinkLoop);
    case ENOMEM:
      return TextGbk(iotext::kOutOfMemory);
    case kNotRegularFile:
      return TextGbk(iotext::kNotRegular);
    case kNoReader:
      return TextGbk(iotext::kNoReader);
    case EIO:
      return TextGbk(iotext::kInputOutput);
    case EBUSY:
    case ETXTBSY:
      return TextGbk(iotext::kBusy);
    case EMFILE:
    case ENFILE:
      return TextGbk(iotext::kTooManyOpen);
    case ENXIO:
    case ENODEV:
      return TextGbk(iotext::kNoDevice);
    case EINVAL:
      return TextGbk(iotext::kInvalidName);
    case EOPNOTSUPP:
      return TextGbk(iotext::kNotSupported);
    case EAGAIN:
      return TextGbk(iotext::kTryAgain);
    case EXDEV:
      return TextGbk(iotext::kCrossDevice);
    case ESTALE:
      return TextGbk(iotext::kStale);
    default:
      return Replace(TextGbk(iotext::kOtherError), "%1", std::to_string(error));
  }
}

std::string CFileFault::Reason() const {
  std::string reason;
  switch (error) {
    case kNotRegularFile:
      reason = iotext::kNotRegularEn;
      break;
    case kNoReader:
      reason = iotext::kNoReaderEn;
      break;
    case kNotInGbk:
      return TextReason(iotext::kNotInGbkEn, *this);
    case kBadUtf8:
      return TextReason(iotext::kBadUtf8En, *this);
    case kBadUtf16:
      return TextReason(iotext::kBadUtf16En, *this);
    default:
      reason = std::strerror(error);
      break;
  }
  return folder ? Replace(iotext::kFolderEn, "%1", reason) : reason;
}

std::string CFileFault::ReasonGbk() const {
  switch (error) {
    case kNotInGbk:
      return TextGbk(TextReason(iotext::kNotInGbk, *this));
    case kBadUtf8:
      return TextGbk(TextReason(iotext::kBadUtf8, *this));
    case kBadUtf16:
      return TextGbk(TextReason(iotext::kBadUtf16, *this));
    default:
      break;
  }
  const std::string reason = FileErrorReasonGbk(error);
  return folder ? Replace(TextGbk(iotext::kFolder), "%1", reason) : reason;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, CFileFault& fault, ReadSource source) {
  bytes.clear();
  fault = CFileFault();
  const bool regularOnly = source == ReadSource::RegularOnly;
  // Opening a pipe for reading waits for a writer; without blocking it opens
  // at once, and fstat tells what it is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) {
    fault.error = errno;
    return false;
  }
  auto fail = [&](int error) {
    fault.error = error;
    ::close(fd);
    bytes = std::string();
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (regularOnly && !S_ISREG(st.st_mode)) return fail(kNotRegularFile);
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

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
  CFileFault fault;
  if (ReadFileBytes(path, bytes, fault)) return true;
  reason = fault.Reason();
  return false;
}

CSafeFileWriter::~CSafeFileWriter() { Discard(); }

bool CSafeFileWriter::Fail(int error, bool folder) {
  m_fault.error = error;
  m_fault.folder = folder;
  Discard();
  return false;
}

void CSafeFileWriter::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  UnregisterTemporaryFile(m_slot);
  m_slot = -1;
  m_tempPath.clear();
}

bool CSafeFileWriter::Open(const std::string& path, PipeWait wait) {
  Discard();
  m_path = path;
  m_fault = CFileFault();
  Target target;
  if (const int error = Resolve(path, target)) return Fail(error);
  if (target.exists && S_ISDIR(target.st.st_mode)) return Fail(EISDIR);
  if (target.inPlace || (target.exists && !S_ISREG(target.st.st_mode))) {
    // A device, a pipe or an open file cannot be replaced by renaming; it is
    // written as it is, after what it holds (the shell's ">> log").
    const std::string& name = target.inPlace ? path : target.path;
    const bool noWait = wait == PipeWait::NoWait;
    m_fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (noWait ? O_NONBLOCK : 0));
    if (m_fd < 0) return Fail(noWait && errno == ENXIO ? kNoReader : errno);
    // Once open, writes wait for a slow reader as usual.
    if (noWait) {
      const int flags = ::fcntl(m_fd, F_GETFL);
      if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
    }
    return true;
  }
  m_path = target.path;
  const struct stat& st = target.st;
  // Renaming would replace a read-only file; refuse it as opening would, also
  // for the superuser, whom the permission bits do not stop.
  if (target.exists && ::access(m_path.c_str(), W_OK) != 0) return Fail(errno);
  if (target.exists && (st.st_mode & 0222) == 0) return Fail(EACCES);

  // A short name, so that it fits wherever the target's name fits.
  const std::string folder = FolderOf(m_path);
  std::random_device random;
  for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
    char name[24];
    std::snprintf(name, sizeof name, "/.%08x.tmp", static_cast<unsigned>(random()));
    m_tempPath = (folder == "/" ? "" : folder) + name;
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    const int error = errno;
    m_tempPath.clear();
    // The file may be writable while its folder is not; the replacement is
    // made in the folder.
    return Fail(error, error == EACCES || error == EPERM);
  }
  m_slot = RegisterTemporaryFile(m_tempPath);
  if (target.exists) {
    // An ordinary user may not give a file away; that is fine. The new
    // contents take the permission bits, never set-user-ID, set-group-ID or
    // sticky: they are no longer the program those were given to (the kernel
    // clears the first two when anyone but the superuser writes a file).
    if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(m_fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(m_fd, st.st_mode & 0777) != 0) return Fail(errno);
  }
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
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) return Fail(errno, errno == EACCES || errno == EPERM);
    m_tempPath.clear();
    UnregisterTemporaryFile(m_slot);
    m_slot = -1;
  }
  return true;
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, CFileFault& fault, PipeWait wait) {
  CSafeFileWriter writer;
  const bool ok = writer.Open(path, wait) && writer.Write(bytes) && writer.Commit();
  fault = writer.Fault();
  return ok;
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& reason) {
  CFileFault fault;
  const bool ok = WriteFileSafely(path, bytes, fault);
  if (!ok) reason = fault.Reason();
  return ok;
}

bool IsSameRegularFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return S_ISREG(first.st_mode) && S_ISREG(second.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void InstallTemporaryFileCleanup() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

bool FileNameEndsWith(std::string_view path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  const std::string_view end = path.substr(path.size() - suffix.size());
  for (size_t i = 0; i < end.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] + ('a' - 'A')) : end[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace combicalc
