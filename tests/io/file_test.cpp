#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "io/file.h"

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
  size_t FilesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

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

}  // namespace
}  // namespace combicalc
