/*
 * Checks how the bytes of a list file become entries and how entries become bytes again. The first
 * tests work in memory on splitting and formatting; the fixture's tests write real files and read
 * them through the whole path of recognising the encoding, converting to GBK, splitting and
 * reporting a fault. Whatever the file's encoding, entries come out in GBK, and a file that fails
 * leaves no entries behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "io/gbk.h"
#include "model/listfile.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(ListFile, SplitLines) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Literals are cut after \x1A because a hex escape takes every hex digit that follows, so a
  // directly attached C or A would become part of it. Texts holding a NUL carry an explicit
  // length, since construction from a plain literal would stop at the NUL.
  const Case cases[] = {
      {"A\r\nB\r\nC\r\n", {"A", "B", "C"}},
      {"A\nB", {"A", "B"}},  // LF alone, and a last line without a line end
      {"", {}},
      {"\r\n", {}},
      {"A\r\n\r\nB\r\n", {"A", "B"}},  // empty lines are skipped
      {"A\rB\r\n", {"A", "B"}},        // a lone CR ends a line
      {"A\r\r\nB\r\r\n", {"A", "B"}},  // CR CR LF ends one line
      {"A\r", {"A"}},
      {"A\r\nB\x1A"
       "C\r\n",
       {"A", "B"}},  // 0x1A ends the file
      {"\x1A"
       "A",
       {}},
      {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},  // inside a line a NUL stays
      {" \tGly Ala \x7F\r\n", {"Gly Ala"}},                    // blanks and control bytes at both ends go
      {std::string("\0H2O\0\r\n", 7), {"H2O"}},
      {"  \t \r\n\x01\x1F\r\n", {}},    // a line of blanks is an empty line
      {"\xD6\xD0 \r\n", {"\xD6\xD0"}},  // GBK stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SplitListLines(c.bytes), c.lines);
  }
}

TEST(ListFile, FormatAndReadBack) {
  EXPECT_EQ(FormatListFile({"A", "B", "C"}), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(FormatListFile({}), "");
  // The round trip is exact only for entries like these, neither empty nor with blanks at their
  // ends, because splitting trims lines and drops empty ones.
  const Lines entries = {"CuSO4.5H2O", "Gly Ala", "\xD6\xD0"};
  EXPECT_EQ(SplitListLines(FormatListFile(entries)), entries);
}

// Gives each test its own directory, named by process id and test name, so that tests running in
// parallel processes don't overwrite each other's file.
class ListFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("combicalc-listfile-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory under the same name, since process ids are
    // reused.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Each call replaces the same list.txt, so a path returned earlier then leads to the new bytes.
  std::string Put(const std::string& bytes) const {
    const std::string path = (dir / "list.txt").string();
    // Binary mode keeps CR and LF exactly as given. The stream is a temporary, closed at the end
    // of this statement, so the bytes are written out before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  fs::path dir;
};

// Writes the byte order mark, then each 16-bit unit as two bytes: H (0x0048) becomes 48 00 in
// little endian and 00 48 in big endian. Units are not checked or paired, which lets a test write
// a lone surrogate.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// The same list as it comes from different machines gives the same entries.
TEST_F(ListFileOnDisk, EveryEncodingAndLineEndGivesTheSameEntries) {
  const Lines expected = {"H2O", "NaCl", TextGbk("甘氨酸"), "CH3COOH"};
  const std::string gbk = "H2O\r\nNaCl\r\n" + TextGbk("甘氨酸") + "\r\nCH3COOH\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"GBK, CR LF", gbk},
      {"UTF-8 with a mark", "\xEF\xBB\xBFH2O\r\nNaCl\r\n甘氨酸\r\nCH3COOH\r\n"},
      {"UTF-8 without a mark", "H2O\nNaCl\n甘氨酸\nCH3COOH\n"},
      {"UTF-16LE", Utf16(u"H2O\r\nNaCl\r\n甘氨酸\r\nCH3COOH\r\n", false)},
      {"UTF-16BE", Utf16(u"H2O\r\nNaCl\r\n甘氨酸\r\nCH3COOH", true)},
      {"CR CR LF", "H2O\r\r\nNaCl\r\r\n" + TextGbk("甘氨酸") + "\r\r\nCH3COOH\r\r\n"},
      {"lone CR", "H2O\rNaCl\r" + TextGbk("甘氨酸") + "\rCH3COOH"},
      {"blank-padded and blank lines",
       "  H2O\t\r\n\r\n \r\nNaCl  \r\n\t" + TextGbk("甘氨酸") + " \r\n CH3COOH\x1A junk"},
      {"UTF-16 with padding and CR CR LF", Utf16(u"\t H2O \r\r\n\r\nNaCl\r甘氨酸\nCH3COOH\u001Ajunk", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old content shows that reading replaces the vector's entries and does not append to
    // them.
    std::vector<std::string> entries = {"left over"};
    CFileFault fault;
    ASSERT_TRUE(ReadListFile(Put(c.bytes), entries, fault)) << fault.Reason();
    EXPECT_EQ(entries, expected);
  }
}

// A character GBK has no code for refuses the whole file, naming the line.
TEST_F(ListFileOnDisk, TextThatCannotBecomeGbkRefusesTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"an emoji on line 3 of UTF-8", "H2O\r\n\r\nNa\xF0\x9F\x98\x80\r\nCl\r\n",
       "line 3: the character U+1F600 cannot be written in GBK"},
      {"after CR CR LF line ends", "H2O\r\r\nNaCl\r\r\n\xE2\x82\xA9\r\n",
       "line 3: the character U+20A9 cannot be written in GBK"},
      {"UTF-16 after lone CRs", Utf16(u"H2O\rNaCl\r\r\U0001F600", false),
       "line 4: the character U+1F600 cannot be written in GBK"},
      {"a marked UTF-8 file that is not", "\xEF\xBB\xBFH2O\n\xD6\xD0\n", "line 2: not valid UTF-8 text"},
      {"UTF-16 with half a character", Utf16(u"H2O\n", true) + std::string(1, '\0'), "line 2: not valid UTF-16 text"},
      {"UTF-16 with a lone surrogate", Utf16(u"H2O\n\xD800O", false), "line 2: not valid UTF-16 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> entries = {"left over"};
    CFileFault fault;
    EXPECT_FALSE(ReadListFile(Put(c.bytes), entries, fault));
    EXPECT_EQ(fault.Reason(), c.reason);
    EXPECT_TRUE(entries.empty());
  }
  CFileFault fault;
  std::vector<std::string> entries;
  ASSERT_FALSE(ReadListFile(Put("H2O\n\xF0\x9F\x98\x80\n"), entries, fault));
  // The same fault also gives its reason in Chinese, as GBK bytes, with the same line number and
  // character.
  EXPECT_EQ(fault.ReasonGbk(), TextGbk("第 2 行：字符 U+1F600 无法用 GBK 表示"));
}

// Only the first entries are kept when asked, but the whole file is read and checked.
TEST_F(ListFileOnDisk, AtMostSoManyEntries) {
  std::vector<std::string> entries;
  CFileFault fault;
  // The empty second line does not count towards the limit of 2, so B is still kept.
  ASSERT_TRUE(ReadListFile(Put("A\n\nB\nC\nD\n"), entries, fault, ReadSource::Any, 2)) << fault.Reason();
  EXPECT_EQ(entries, (Lines{"A", "B"}));
  EXPECT_FALSE(ReadListFile(Put("A\nB\nC\n\xF0\x9F\x98\x80\n"), entries, fault, ReadSource::Any, 2));
  EXPECT_EQ(fault.error, kNotInGbk);
  EXPECT_EQ(fault.line, 4u);
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace combicalc
