#include <gtest/gtest.h>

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

}  // namespace
}  // namespace combicalc
