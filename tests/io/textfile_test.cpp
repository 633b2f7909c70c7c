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
