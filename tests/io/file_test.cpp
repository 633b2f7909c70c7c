#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "io/file.h"
#include "io/gbk.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("combicalc-files-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static const std::string& Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  fs::path dir;
};

TEST_F(Files, ReadErrorsNameTheReason) {
  Put(Path("plain"), "x");
  // Sparse files: their size costs no disk.
  fs::resize_file(Put(Path("limit"), ""), kMaxFileBytes);
  fs::resize_file(Put(Path("huge"), ""), kMaxFileBytes + 1);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {Path("missing"), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {Path("plain") + "/below", "Not a directory"},
      {Path("huge"), "File too large"},
      {"/dev/zero", "File too large"},  // a device without end is read up to the limit only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "old", reason;
    EXPECT_FALSE(ReadFileBytes(c.path, bytes, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(bytes.empty());
  }
  std::string bytes, reason;
  ASSERT_TRUE(ReadFileBytes(Path("plain"), bytes, reason));
  EXPECT_EQ(bytes, "x");
  ASSERT_TRUE(ReadFileBytes(Path("limit"), bytes, reason)) << reason;
  EXPECT_EQ(bytes.size(), kMaxFileBytes);
}

TEST_F(Files, SafeWriteReplacesAndKeepsTheMode) {
  const std::string path = Path("list.txt");
  std::string reason;
  ASSERT_TRUE(WriteFileSafely(path, "first\r\n", reason)) << reason;
  EXPECT_EQ(Contents(path), "first\r\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileSafely(path, "second\r\n", reason)) << reason;
  EXPECT_EQ(Contents(path), "second\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind
}

TEST_F(Files, SafeWriteThroughASymbolicLinkReplacesTheFileItPointsTo) {
  const std::string real = Path("real.txt"), link = Path("link.txt");
  Put(real, "old");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("real.txt", link);
  std::string reason;
  ASSERT_TRUE(WriteFileSafely(link, "new", reason)) << reason;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real.txt");
  EXPECT_EQ(Contents(real), "new");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(Files, FailedWritesLeaveWhatWasThere) {
  const std::string readOnly = Path("readonly.txt");
  Put(readOnly, "keep me");
  ::chmod(readOnly.c_str(), 0444);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {readOnly, "Permission denied"},
      {Path("missing/out.txt"), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    EXPECT_FALSE(WriteFileSafely(c.path, std::string(100000, 'x'), reason));
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_EQ(Contents(readOnly), "keep me");
  EXPECT_EQ(FilesInDir(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));  // written directly, never replaced
}

TEST_F(Files, DevicesAreWrittenDirectly) {
  std::string reason;
  EXPECT_TRUE(WriteFileSafely("/dev/null", "bytes", reason)) << reason;
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Files, ChineseReasonsForTheCommonErrors) {
  struct Case {
    int error;
    const char* reason;  // UTF-8
  };
  const Case cases[] = {
      {ENOENT, "文件或文件夹不存在"},
      {EACCES, "没有访问权限"},
      {ENOSPC, "磁盘已满"},
      {EROFS, "文件系统是只读的"},
      {EISDIR, "这是一个文件夹，不是文件"},
      {EFBIG, "文件太大"},
      {ENAMETOOLONG, "文件名太长"},
      {ENOMEM, "内存不足"},
      {kNotRegularFile, "不是普通文件（例如管道或设备）"},
      {EPERM, "没有访问权限"},
      {EDQUOT, "磁盘已满"},
      {ENOTDIR, "路径中的一项不是文件夹"},
      {ELOOP, "符号链接形成了循环"},
      {kNoReader, "没有程序从该管道读取"},
      {EIO, "读写设备时出错"},
      {ENXIO, "设备不存在或无法打开（例如套接字）"},
      {EXDEV, "不能跨文件系统移动文件"},
      {EHOSTDOWN, "系统错误（错误号 112）"},  // the rest by number, never in English
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(GbkToUtf8(FileErrorReasonGbk(c.error)), c.reason);
    const CFileFault fault{c.error};
    EXPECT_EQ(fault.ReasonGbk(), FileErrorReasonGbk(c.error));
  }
  const CFileFault folder{EACCES, true};
  EXPECT_EQ(folder.Reason(), "the folder cannot be written (Permission denied)");
  EXPECT_EQ(GbkToUtf8(folder.ReasonGbk()), "无法写入文件所在的文件夹（没有访问权限）");
}

// Reading for the desktop takes regular files only, and never waits for a
// pipe's writer; reading for the command line takes pipes and devices.
// A text that cannot be read names its line, and the character GBK has not.
TEST_F(Files, TextFaultsNameTheirLine) {
  const struct {
    CFileFault fault;
    const char* english;
    const char* chinese;
  } kCases[] = {
      {{kNotInGbk, false, 3, U'\U0001F600'},
       "line 3: the character U+1F600 cannot be written in GBK",
       "第 3 行：字符 U+1F600 无法用 GBK 表示"},
      {{kNotInGbk, false, 12, U'\u20A9'},
       "line 12: the character U+20A9 cannot be written in GBK",
       "第 12 行：字符 U+20A9 无法用 GBK 表示"},
      {{kBadUtf8, false, 2}, "line 2: not valid UTF-8 text", "第 2 行：不是有效的 UTF-8 文本"},
      {{kBadUtf16, false, 7}, "line 7: not valid UTF-16 text", "第 7 行：不是有效的 UTF-16 文本"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(c.fault.Reason(), c.english);
    EXPECT_EQ(GbkToUtf8(c.fault.ReasonGbk()), c.chinese);
  }
}

// A name without a folder is written in the current folder.
TEST_F(Files, SafeWriteOfANameWithoutAFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  std::string reason;
  EXPECT_TRUE(WriteFileSafely("report.txt", "first", reason)) << reason;
  EXPECT_TRUE(WriteFileSafely("report.txt", "second", reason)) << reason;
  fs::current_path(before);
  EXPECT_EQ(Contents(Path("report.txt")), "second");
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(Files, RegularOnlyReadsRefuseAnythingElseAtOnce) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    ReadSource source;
    int error;  // 0: read
  };
  const Case cases[] = {
      {fifo, ReadSource::RegularOnly, kNotRegularFile},  // no writer: must not block
      {"/dev/null", ReadSource::RegularOnly, kNotRegularFile}, {"/dev/null", ReadSource::Any, 0},
      {dir.string(), ReadSource::RegularOnly, EISDIR},         {Put(Path("plain"), "x"), ReadSource::RegularOnly, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes;
    CFileFault fault;
    EXPECT_EQ(ReadFileBytes(c.path, bytes, fault, c.source), c.error == 0);
    EXPECT_EQ(fault.error, c.error);
  }
  CFileFault fault{kNotRegularFile};
  EXPECT_EQ(fault.Reason(), "not a regular file");
}

TEST_F(Files, SafeWriteFollowsLinksAndRefusesLoops) {
  fs::create_symlink("made/by/link.txt", Path("dangling"));
  fs::create_directories(dir / "made/by");
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  std::string reason;
  ASSERT_TRUE(WriteFileSafely(Path("dangling"), "through", reason)) << reason;
  EXPECT_TRUE(fs::is_symlink(Path("dangling")));
  EXPECT_EQ(Contents(Path("made/by/link.txt")), "through");

  EXPECT_FALSE(WriteFileSafely(Path("loop-a"), "x", reason));
  EXPECT_EQ(reason, "Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(Path("loop-a")));
  EXPECT_TRUE(fs::is_symlink(Path("loop-b")));
  EXPECT_EQ(FilesInDir(), 4u);  // dangling, made, loop-a, loop-b
}

// The temporary file has a name of its own that fits whenever the target's fits.
TEST_F(Files, SafeWriteTakesTheLongestNames) {
  std::string chinese;
  for (int i = 0; i < 85; ++i) chinese += "中";  // 255 bytes in UTF-8
  for (const std::string& name : {std::string(255, 'r'), chinese}) {
    SCOPED_TRACE(name.size());
    std::string reason;
    ASSERT_TRUE(WriteFileSafely(Path(name.c_str()), "new", reason)) << reason;
    ASSERT_TRUE(WriteFileSafely(Path(name.c_str()), "newer", reason)) << reason;
    EXPECT_EQ(Contents(Path(name.c_str())), "newer");
  }
  EXPECT_EQ(FilesInDir(), 2u);
}

// A replaced file keeps its permission bits, but new contents are not the
// program set-user-ID or set-group-ID was given to: those bits go, as the
// kernel clears them when a file is written.
TEST_F(Files, SafeWriteDropsSetIdBits) {
  const struct {
    mode_t before;
    mode_t after;
  } kCases[] = {{0640, 0640}, {0755, 0755}, {04755, 0755}, {02755, 0755}, {06750, 0750}, {01644, 0644}, {02604, 0604}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before);
    const std::string path = Put(Path("program"), "old");
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, c.before);
    std::string reason;
    ASSERT_TRUE(WriteFileSafely(path, "new", reason)) << reason;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(Contents(path), "new");
    fs::remove(path);
  }
}

TEST_F(Files, SafeWriteKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs the superuser";
  const std::string path = Put(Path("owned.txt"), "old");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  std::string reason;
  ASSERT_TRUE(WriteFileSafely(path, "new", reason)) << reason;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Contents(path), "new");
}

// What the name stands for decides, not how it is spelled: a regular file
// anywhere is replaced whole; an open file, a device or a pipe is written in
// place and appended to, never truncated.
TEST_F(Files, SafeWriteDecidesByWhatTheNameIs) {
  const std::string log = Put(Path("log"), "old\n");
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::string reason;
  for (const std::string& name : {"/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd)}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteFileSafely(name, "more\n", reason)) << reason;
  }
  ::close(fd);
  EXPECT_EQ(Contents(log), "old\nmore\nmore\n");

  // Through a folder in /dev, to a regular file: replaced, as any regular file.
  const std::string viaDev = "/dev/.." + Put(Path("r.txt"), "old report");
  struct stat before {};
  ASSERT_EQ(::stat(viaDev.c_str(), &before), 0);
  ASSERT_TRUE(WriteFileSafely(viaDev, "new report", reason)) << reason;
  struct stat after {};
  ASSERT_EQ(::stat(viaDev.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(Contents(Path("r.txt")), "new report");

  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nothing reads: refused at once where waiting is not wanted.
  CFileFault fault;
  EXPECT_FALSE(WriteFileSafely(fifo, "nobody reads", fault, PipeWait::NoWait));
  EXPECT_EQ(fault.Reason(), "no program reads from the pipe");
  for (const PipeWait wait : {PipeWait::Wait, PipeWait::NoWait}) {
    std::string received;
    std::thread reader([&] { received = Contents(fifo); });
    // Without waiting, a reader that is late to open is tried again.
    for (int tries = 0; tries < 1000 && !WriteFileSafely(fifo, "through the pipe", fault, wait); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(fault.error, 0) << fault.Reason();
    reader.join();
    EXPECT_EQ(received, "through the pipe");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FilesInDir(), 3u);  // log, r.txt, fifo
}

// An output that names an input by another path would replace it: the same
// file is found by device and inode, whatever the name.
TEST_F(Files, SameRegularFileByAnyPath) {
  Put(Path("list.txt"), "H2O\r\n");
  Put(Path("copy.txt"), "H2O\r\n");
  fs::create_symlink("list.txt", Path("link"));
  fs::create_hard_link(Path("list.txt"), Path("hard"));
  fs::create_symlink("missing.txt", Path("dangling"));
  const struct {
    std::string a, b;
    bool same;
  } kCases[] = {
      {Path("list.txt"), Path("list.txt"), true},
      {Path("list.txt"), (dir / "." / ".." / dir.filename() / "list.txt").string(), true},
      {Path("link"), Path("list.txt"), true},
      {Path("hard"), Path("list.txt"), true},
      {Path("copy.txt"), Path("list.txt"), false},
      {Path("missing.txt"), Path("list.txt"), false},
      {Path("dangling"), Path("missing.txt"), false},
      {dir.string(), dir.string(), false},  // a folder is not written over
      {"/dev/null", "/dev/null", false},    // nor is a device replaced
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a + " and " + c.b);
    EXPECT_EQ(IsSameRegularFile(c.a, c.b), c.same);
    EXPECT_EQ(IsSameRegularFile(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace combicalc
