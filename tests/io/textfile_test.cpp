#include <gtest/gtest.h>

#include "io/gbk.h"
#include "io/textfile.h"
#include "io/texts.h"

namespace combicalc {
namespace {

TEST(TextFile, EncodingByMarkOrByContent) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    size_t mark;
  };
  const Case cases[] = {
      {"", TextEncoding::Gbk, 0},
      {"H2O\r\n", TextEncoding::Gbk, 0},  // ASCII reads the same either way
      {"\xEF\xBB\xBFH2O", TextEncoding::Utf8, 3},
      {"\xFF\xFEH\0", TextEncoding::Utf16Le, 2},
      {"\xFE\xFF\0H", TextEncoding::Utf16Be, 2},
      {"\xE7\x94\x98\xE6\xB0\xA8\xE9\x85\xB8", TextEncoding::Utf8, 0},  // 甘氨酸 in UTF-8
      {"\xB8\xCA\xB0\xB1\xCB\xE1", TextEncoding::Gbk, 0},               // 甘氨酸 in GBK
      {"\xC0\xAF", TextEncoding::Gbk, 0},                               // an overlong form is no UTF-8
      {"\xED\xA0\x80", TextEncoding::Gbk, 0},                           // nor is a surrogate
      {"\xF4\x90\x80\x80", TextEncoding::Gbk, 0},                       // nor beyond U+10FFFF
      {"\xE4\xB8", TextEncoding::Gbk, 0},                               // a character cut short
      {"\xE4\xB8\xAD\x1A\xD6\xD0", TextEncoding::Utf8, 0},              // what follows 0x1A does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    size_t mark = 99;
    EXPECT_EQ(DetectTextEncoding(c.bytes, mark), c.encoding);
    EXPECT_EQ(mark, c.mark);
  }
}

std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// A list file from another machine becomes the program's GBK up to its first
// character 0x1A, whatever follows it; a file that cannot names its line.
TEST(TextFile, DecodesToGbkUpTo0x1A) {
  const std::string gly = TextGbk("甘氨酸");
  const struct {
    const char* what;
    std::string bytes;
    std::string gbk;  // on success
    int error = 0;    // or the fault
    size_t line = 0;
    char32_t character = 0;
  } kCases[] = {
      {"GBK as it is", gly + "\r\nH2O", gly + "\r\nH2O"},
      {"GBK up to 0x1A", "H2O\r\n\x1A\xFF\xFF", "H2O\r\n"},
      {"UTF-8 without a mark", "\xE7\x94\x98\xE6\xB0\xA8\xE9\x85\xB8\r\nH2O", gly + "\r\nH2O"},
      {"UTF-8 with bytes after 0x1A that are no UTF-8", "\xE7\x94\x98\xE6\xB0\xA8\xE9\x85\xB8\x1A\xFF\xC0\xE4", gly},
      {"UTF-8 with a mark, then 0x1A and junk", "\xEF\xBB\xBFH2O\r\n\x1A\xFF", "H2O\r\n"},
      {"UTF-16LE up to 0x1A", Utf16(u"甘氨酸\r\n\x1A", false) + "\xFF", gly + "\r\n"},
      {"UTF-16BE", Utf16(u"H2O\n甘氨酸", true), "H2O\n" + gly},
      {"UTF-8 marked, a bad byte on line 3 (CR CR LF ends one line)",
       "\xEF\xBB\xBF"
       "a\r\r\nb\rc\xFF",
       "", kBadUtf8, 3},
      {"a character GBK has not",
       "\xEF\xBB\xBF"
       "a\nb\n\xF0\x9F\x98\x80",
       "", kNotInGbk, 3, U'\U0001F600'},
      {"UTF-16 with a lone surrogate on line 2", Utf16(u"a\r\n\xD800", false), "", kBadUtf16, 2},
      {"UTF-16 of an odd length", Utf16(u"a\nb", true) + std::string(1, '\0'), "", kBadUtf16, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text = c.bytes;
    CFileFault fault;
    const bool decoded = DecodeTextToGbk(text, fault);
    EXPECT_EQ(decoded, c.error == 0);
    EXPECT_EQ(fault.error, c.error);
    EXPECT_EQ(fault.line, c.line);
    EXPECT_EQ(fault.character, c.character);
    EXPECT_EQ(text, decoded ? c.gbk : c.bytes) << "a text that cannot be decoded stays as it was";
  }
}

// GBK has no bullet; it reads as the middle dot (GBK A1A4), in every encoding
// a file or an argument comes in, so that CuSO4•5H2O is the hydrate.
TEST(TextFile, BulletReadsAsMiddleDot) {
  struct Case {
    std::string bytes;
    std::string gbk;
  };
  const Case cases[] = {
      {"CuSO4\xE2\x80\xA2"
       "5H2O\r\n\xE2\x80\xA2",
       "CuSO4\xA1\xA4"
       "5H2O\r\n\xA1\xA4"},
      {"\xEF\xBB\xBF\xE2\x80\xA2H2O", "\xA1\xA4H2O"},
      {std::string("\xFF\xFE\x22\x20H\0", 6), "\xA1\xA4H"},
      {std::string("\xFE\xFF\x20\x22\0H", 6), "\xA1\xA4H"},
      {"\xC2\xB7\xE2\x80\xA2", "\xA1\xA4\xA1\xA4"},  // the middle dot itself stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string text = c.bytes;
    CFileFault fault;
    ASSERT_TRUE(DecodeTextToGbk(text, fault));
    EXPECT_EQ(text, c.gbk);
  }
  EXPECT_EQ(Utf8ToGbk("CuSO4\xE2\x80\xA2"
                      "5H2O"),
            "CuSO4\xA1\xA4"
            "5H2O");
  // Another character that GBK lacks is still refused.
  EXPECT_FALSE(Utf8ToGbk("\xE2\x88\x99").has_value());
}

TEST(TextFile, EveryChineseReasonHasGbk) {
  for (const std::string_view text : iotext::kAllChinese) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Utf8ToGbk(text).has_value());
  }
}

}  // namespace
}  // namespace combicalc
