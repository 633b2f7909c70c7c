#include <gtest/gtest.h>

#include <optional>

#include "io/gbk.h"

namespace combicalc {
namespace {

// A quoted text keeps its bytes, except a lead byte left open at its end, which
// would otherwise pair with the first byte after the quote.
TEST(Gbk, QuotableText) {
  const struct {
    const char* what;
    std::string text;
    std::string quoted;
  } kCases[] = {
      {"ASCII", "H2O", "H2O"},
      {"whole characters", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
      {"a lead byte left open", "H2O\xE9", "H2O?"},
      {"a character, then a lead byte left open", "\xD6\xD0\x81", "\xD6\xD0?"},
      {"a trail byte that looks like a lead byte", "\x81\x81", "\x81\x81"},
      {"two lead bytes, the second left open", "\x81\x81\x81", "\x81\x81?"},
      {"a lead byte before one that cannot follow it", "\x81\x7F", "\x81\x7F"},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QuotableGbk(c.text), c.quoted);
  }
}

// Texts cross between UTF-8 and GBK whole, however long; UTF-8 that GBK cannot
// hold is refused, and GBK bytes that are no character become U+FFFD.
TEST(Gbk, Conversions) {
  std::string longUtf8, longGbk;
  for (int i = 0; i < 5000; ++i) longUtf8 += "中", longGbk += "\xD6\xD0";
  const struct {
    const char* what;
    std::string utf8;
    std::optional<std::string> gbk;
  } kToGbk[] = {
      {"ASCII", "H2O", "H2O"},
      {"empty", "", ""},
      {"Chinese", "甘氨酸", "\xB8\xCA\xB0\xB1\xCB\xE1"},
      {"longer than one buffer", longUtf8, longGbk},
      {"a character GBK has not", "a😀", std::nullopt},
      {"no UTF-8", "a\xFF", std::nullopt},
      {"a character cut short", "\xE4\xB8", std::nullopt},
  };
  for (const auto& c : kToGbk) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
  const struct {
    const char* what;
    std::string gbk;
    std::string utf8;
  } kToUtf8[] = {
      {"Chinese", "\xD6\xD0", "中"},
      {"longer than one buffer", longGbk, longUtf8},
      {"a lead byte at the end", "a\xD6", "a\xEF\xBF\xBD"},
      {"a byte that starts nothing",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a lead byte before one that cannot follow it", "\x81\x7F", "\xEF\xBF\xBD\x7F"},
  };
  for (const auto& c : kToUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
  EXPECT_EQ(TextGbk("甘氨酸"), "\xB8\xCA\xB0\xB1\xCB\xE1");
  EXPECT_EQ(TextGbk("a😀"), "a😀") << "a text GBK cannot hold comes back unchanged";
}

}  // namespace
}  // namespace combicalc
