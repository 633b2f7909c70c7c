#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/cli.h"

namespace combicalc {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Invoke(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(Weigh, TsvGivesAllSeventeenDigitsAndFailsOnABadSymbol) {
  const Result r = Invoke({"weigh", "--tsv", "CuSO4.5H2O", "GlyAla", "Xx3"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out,
            "CuSO4.5H2O\tCuSO9H10\tCu1S1O9H10\tCuSO9H10\t249.68260192871094\n"
            "GlyAla\tGlyAla\tC5H10O3N2\tC5H10O3N2\t146.14559936523438\n"
            "Xx3\terror\tsymbol\tXx\n");
  EXPECT_EQ(r.err, "");
}

TEST(Weigh, TsvRowsForEachOutcome) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"weigh", "--tsv", "--mass", "H2O"}, kExitOk, "H2O\tH2O\tH2O1\tH2O\t18.010562896728516\n"},
      {{"weigh", "--mass", "--tsv", "C(H"}, kExitFailed, "C(H\terror\tbrackets\n"},
      {{"weigh", "--tsv", "(CH2)999999999"}, kExitFailed, "(CH2)999999999\terror\tsize\n"},
      {{"weigh", "--tsv", "C99999999999"}, kExitFailed, "C99999999999\terror\tsize\n"},
      {{"weigh", "--tsv", "H中O2"}, kExitFailed, "H中O2\terror\tsymbol\tH中O\n"},
      {{"weigh", "--tsv", "--", "--H2"}, kExitFailed, "--H2\terror\tsymbol\t--H\n"},
      // Text after the last count is ignored.
      {{"weigh", "--tsv", "Gly2中"}, kExitOk, "Gly2中\tGly2\tC4H8O3N2\tC4H8O3N2\t132.11880493164062\n"},
      {{"weigh", "--tsv", ""}, kExitOk, "\t\t\t\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args.back()));
    const Result r = Invoke(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Weigh, ReadableLinesShowTheRunsMessages) {
  const Result r = Invoke({"weigh", "CuSO4.5H2O", "C(H", "Xx3", "(CH2)999999999"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out,
            "CuSO4.5H2O  symbols CuSO9H10  formula CuSO9H10  weight 249.6826\n"
            "C(H  “C(H”中缺少了“（”或“）”\n"
            "Xx3  “Xx3”中符号为“Xx”的元素是错误的，请更正！\n"
            "(CH2)999999999  “(CH2)999999999”中的数目太大，请更正！\n");
  EXPECT_EQ(Invoke({"weigh", "--mass", "C6H12O6"}).out, "C6H12O6  symbols C6H12O6  formula C6H12O6  mass 180.0634\n");
}

TEST(Weigh, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::string errStart;
  };
  const Case cases[] = {
      {{"weigh"}, "combicalc weigh: no expression given"},
      {{"weigh", "--tsv"}, "combicalc weigh: no expression given"},
      {{"weigh", "--grams", "H2O"}, "combicalc weigh: unknown option --grams"},
      {{"weigh", "\xF0\x9F\x98\x80"}, "combicalc weigh: \"\xF0\x9F\x98\x80\" is not text that GBK can hold"},
      {{"weigh", "\xFF"}, "combicalc weigh: \"\xFF\" is not text that GBK can hold"},
      {{"frobnicate"}, "combicalc: unknown command frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errStart);
    const Result r = Invoke(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
  }
}

TEST(Cli, HelpAndVersion) {
  EXPECT_EQ(Invoke({"--help"}).out, std::string(MainHelp()));
  EXPECT_EQ(Invoke({"weigh", "--help"}).out, std::string(WeighHelp()));
  const Result v = Invoke({"--version"});
  EXPECT_EQ(v.status, kExitOk);
  EXPECT_EQ(v.out, "combicalc " COMBICALC_VERSION "\n");
}

}  // namespace
}  // namespace combicalc
