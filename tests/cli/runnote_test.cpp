/*
 * Checks two notes that the run command prints on standard error without failing: one on product
 * numbers that repeat, one on formulas with an odd atom count. Each test writes its lists to a
 * folder of its own, runs RunCli once per case and compares standard error whole, so a case
 * without the note also proves that nothing else was said. The checks after the files are written
 * do not end the test early, so the folder is removed even when one fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

// The note on repeated product numbers goes to standard error after the run;
// the report is written all the same.
TEST(RunNote, RepeatedNumbersAreToldOnStandardError) {
  const fs::path dir = fs::temp_directory_path() / ("combicalc-runnote-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream closes when the lambda returns, so the list is complete on disk before the command
  // opens it.
  auto put = [&](const std::string& name, int lines, const std::string& entry) {
    std::ofstream file(dir / name, std::ios::binary);
    for (int i = 0; i < lines; ++i) file << entry << "\r\n";
    return (dir / name).string();
  };
  const std::string t = put("t.txt", 11, "H2O"), b1 = put("b1.txt", 11, "CH4O"), b2 = put("b2.txt", 1, "NH3");
  struct Case {
    std::string startBlock1;
    std::string err;
  };
  // Numbers are joined without a separator, so 1+11+1 and 11+1+1 both read 1111. Block one is the
  // inner loop of 11, which puts them on row 11 and row 10 x 11 + 1 = 111. Starting block one at A
  // puts a letter between the two counts, and no two products can read the same.
  const Case cases[] = {
      {"1", "提示: 有1个组合分子编号重复出现，例如第11行（1+11+1）与第111行（11+1+1）的编号都是“1111”。\n"},
      {"A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startBlock1);
    // Block two and a start number for each list are given, so the notes on a missing block or
    // missing numbers stay away and err holds this note alone.
    const std::vector<std::string> args = {"run",
                                           "--template",
                                           t,
                                           "--block1",
                                           b1,
                                           "--block2",
                                           b2,
                                           "--start-template",
                                           "1",
                                           "--start-block1",
                                           c.startBlock1,
                                           "--start-block2",
                                           "1",
                                           "--direction-template",
                                           "increase",
                                           "--direction-block1",
                                           "increase",
                                           "--output",
                                           (dir / "r.txt").string()};
    std::ostringstream out, err;
    const int status = RunCli(std::vector<std::string_view>(args.begin(), args.end()), out, err);
    EXPECT_EQ(status, kExitOk);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_GT(fs::file_size(dir / "r.txt"), 0u);
  }
  fs::remove_all(dir);
}

// Products no closed-shell molecule can have are told on standard error; the
// report is the same as without the note.
TEST(RunNote, UnsoundProductsAreToldOnStandardError) {
  const fs::path dir = fs::temp_directory_path() / ("combicalc-runnote-unsound-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string b1 = put("b1.txt", "Ala\r\nNH3\r\n");
  // Bonding takes off H2O, two hydrogens, so it leaves odd or even as it was. Ala and NH3 are both
  // even, so the template decides: AcGly (C4H6NO2, 6 + 1 = 7) makes both of its products odd, rows
  // 3 and 4. Row 3 is C7H11O3N2 with 11 + 2 = 13.
  struct Case {
    std::string templates;
    std::string err;
  } cases[] = {
      {"CH3COOHGly\r\nAcGly\r\n",
       "提示: 有2个组合分子的分子式不可能属于闭壳层分子（氢、卤素、氮、磷、硼和碱金属的原子数之和为奇数），例如第3行"
       "的 C7H11O3N2。端基请按它所来自的整分子书写，成键时脱去的水才会得到正确的分子式：N-乙酰基写作乙酸，如 "
       "CH3COOHGly（C4H7NO3），而不是 AcGly（C4H6NO2）。\n"},
      {"CH3COOHGly\r\nGlyAla\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templates);
    const std::vector<std::string> args = {"run", "--template", put("t.txt", c.templates), "--block1", b1};
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(std::vector<std::string_view>(args.begin(), args.end()), out, err), kExitOk);
    // After the notes of a two-part, unnumbered run.
    EXPECT_EQ(err.str(),
              "提示: 没有构建单元二，输出结果中将缺少构件单元二！\n"
              "提示: 分子模板和构建单元没有编号，输出结果中将缺少编号！\n" +
                  c.err);
    // The first product, CH3COOHGly with Ala, is in both cases, so the report must be there with
    // or without the note.
    EXPECT_NE(out.str().find("C7H12O4N2"), std::string::npos) << out.str();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace combicalc
