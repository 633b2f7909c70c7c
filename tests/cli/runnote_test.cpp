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
  const Case cases[] = {
      {"1", "提示: 有1个组合分子编号重复出现，例如第11行（1+11+1）与第111行（11+1+1）的编号都是“1111”。\n"},
      {"A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startBlock1);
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

}  // namespace
}  // namespace combicalc
