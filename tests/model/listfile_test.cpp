#include <gtest/gtest.h>

#include "model/listfile.h"

namespace combicalc {
namespace {

using Lines = std::vector<std::string>;

TEST(ListFile, SplitLines) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"A\r\nB\r\nC\r\n", {"A", "B", "C"}},
      {"A\nB", {"A", "B"}},                      // LF alone, and a last line without a line end
      {"", {}},
      {"\r\n", {""}},
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"A\rB\r\n", {"A\rB"}},                    // a CR elsewhere stays
      {"A\r\r\n", {"A\r"}},                      // CR CR LF keeps one CR
      {"A\r", {"A\r"}},
      {"A\r\nB\x1A" "C\r\n", {"A", "B"}},        // 0x1A ends the file
      {"\x1A" "A", {}},
      {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
      {" Gly Ala \r\n", {" Gly Ala "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SplitListLines(c.bytes), c.lines);
  }
}

TEST(ListFile, FormatAndReadBack) {
  EXPECT_EQ(FormatListFile({"A", "B", "C"}), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(FormatListFile({}), "");
  const Lines entries = {"CuSO4.5H2O", " spaced ", "\xD6\xD0"};
  EXPECT_EQ(SplitListLines(FormatListFile(entries)), entries);
}

}  // namespace
}  // namespace combicalc
