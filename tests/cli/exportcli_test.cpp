/*
 * Runs the run command in process through RunCli on two small list files in a folder of its own,
 * and checks what it reports and writes. Each row adds its options to the same list arguments,
 * then compares the exit status, the start of standard output, a part of standard error and the
 * first bytes of the file it names. That file is removed after its check, so the folder must hold
 * just the two lists again before the next row starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

// "run --output" with a spreadsheet name and "run --plot" in a build whose
// desktop layer has registered no renderer (this test program has none).
class ExportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test programs that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("combicalc-exportcli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Neither CH nor the block's C has an oxygen to give off as water, so the first product, 11,
    // is the row that ends in 无法计算.
    std::ofstream(Path("t.txt"), std::ios::binary) << "CH\r\nC2H5NO2\r\n";
    std::ofstream(Path("b1.txt"), std::ios::binary) << "C\nGlyAla\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

TEST_F(ExportCommand, SpreadsheetNamesAndPlots) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    int status;
    std::string out;        // the start of standard output
    std::string err;        // a part of standard error
    const char* file;       // written, or null
    std::string fileStart;  // its first bytes
  } kCases[] = {
      {"csv",
       {"--output", "lib.csv"},
       kExitOk,
       "",
       "",
       "lib.csv",
       "\xEF\xBB\xBF序号,组合分子编号,模板分子编号,构件单元一编号,模板分子,构件单元一,组合分子式,组合分子重量,"
       "组合分子重量（保留4位小数）,备注\r\n1,\"=\"\"11\"\"\",\"=\"\"1\"\"\",\"=\"\"1\"\"\",CH,C,,,,无法计算\r\n"},
      {"tsv, mass, two decimals",
       {"--output", "lib.TSV", "--mass", "--decimals", "2"},
       kExitOk,
       "",
       "",
       "lib.TSV",
       "序号\t组合分子编号\t模板分子编号\t构件单元一编号\t模板分子\t构件单元一\t组合分子式\t组合分子质量\t"
       "组合分子质量（保留2位小数）\t备注\r\n"},
      {"xlsx", {"--output", "lib.xlsx"}, kExitOk, "", "", "lib.xlsx", "PK\x03\x04"},
      {"a folder that is missing",
       {"--output", "missing/lib.xlsx"},
       kExitUsage,
       "",
       "No such file or directory",
       nullptr,
       ""},
      {"plot without the desktop layer",
       {"--plot", "lib.png"},
       kExitUsage,
       "",
       "--plot needs the desktop build of combicalc",
       nullptr,
       ""},
      {"plot of another type",
       {"--plot", "lib.jpg"},
       kExitUsage,
       "",
       "--plot: a file name ending in .png or .svg, not",
       nullptr,
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--template",       Path("t.txt"), "--block1",       Path("b1.txt"),
                                     "--start-template", "1",           "--start-block1", "1"};
    for (const std::string& o : c.options) {
      // Only file names hold "lib.", so they alone move into the test's folder; "missing/lib.xlsx"
      // becomes a path below a folder that is not there.
      args.push_back(o.find("lib.") != std::string::npos ? Path(o) : o);
    }
    std::vector<std::string_view> views = {"run"};
    // The views point into the strings of args, so args must be complete by now: growing it could
    // move them.
    for (const std::string& a : args) views.push_back(a);
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(views, out, err), c.status);
    EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.file != nullptr) {
      EXPECT_EQ(Contents(c.file).substr(0, c.fileStart.size()), c.fileStart);
      fs::remove(Path(c.file));
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"b1.txt", "t.txt"})) << "nothing else written";
  }
}

}  // namespace
}  // namespace combicalc
