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
      // Text after the last count would be left out: refused and named.
      {{"weigh", "--tsv", "Gly2中"}, kExitFailed, "Gly2中\terror\tsymbol\t中\n"},
      // Nothing to weigh: the (empty) entry is named.
      {{"weigh", "--tsv", ""}, kExitFailed, "\terror\tsymbol\t\n"},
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

// The rows of a silently wrong weight: each gives the right number or names
// the text that the reading would leave out.
TEST(Weigh, StrictReading) {
  struct Case {
    std::string expression;
    std::string tsv;  // after the expression and its TAB
  };
  const Case cases[] = {
      {"CH3-CH3", "error\tsymbol\t-C"},
      {"C2h5", "error\tsymbol\th"},
      {"5", "error\tsymbol\t5"},
      {".", "error\tsymbol\t."},
      {"..", "error\tsymbol\t.."},
      {"中", "error\tsymbol\t中"},
      {"甘氨酸", "error\tsymbol\t甘氨酸"},
      {"   ", "error\tsymbol\t"},
      {"H2O\xC3\xA9", "error\tsymbol\tO\xC3\xA9"},  // é inside: not trimmed
      {"H\x01"
       "2O",
       "error\tsymbol\tH\x01"
       "2"},  // pieces H\x012, O, 1: the first, H\x012, is no symbol
      // Trimmed at both ends, then read whole.
      {"H2O\t", "H2O\tH2O1\tH2O\t18.015199661254883"},
      {std::string("H2O\0", 4), "H2O\tH2O1\tH2O\t18.015199661254883"},
      {"\r\n H2O\x7F", "H2O\tH2O1\tH2O\t18.015199661254883"},
      {"Xx0C", "error\tsymbol\tXx0"},  // a count of 0 is a typo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const Result r = Invoke({"weigh", "--tsv", c.expression});
    const bool weighed = !c.tsv.starts_with("error");
    EXPECT_EQ(r.status, weighed ? kExitOk : kExitFailed);
    std::string field;
    for (char ch : c.expression) {
      field += ch == '\t'   ? std::string("\\t")
               : ch == '\n' ? std::string("\\n")
               : ch == '\r' ? std::string("\\r")
                            : std::string(1, ch);
    }
    EXPECT_EQ(r.out, field + "\t" + c.tsv + "\n");
  }
}

// What chemists write, and the near misses that stay refused, as the engine's
// table has them; the dots come as UTF-8 arguments (the bullet, which GBK
// lacks, as the middle dot).
TEST(Weigh, WhatChemistsWrite) {
  const std::string hydrate = "CuSO9H10\tCu1S1O9H10\tCuSO9H10\t249.68260192871094";
  const std::pair<std::string, std::string> cases[] = {
      {"K4(Fe(CN)6)", "K4FeC6N6\tK4Fe1C6N6\tK4FeC6N6\t368.34518432617188"},
      {"K4[Fe(CN)6]", "K4FeC6N6\tK4Fe1C6N6\tK4FeC6N6\t368.34518432617188"},
      {"[Cu(NH3)4]SO4", "SO4CuN4H12\tS1O4Cu1N4H12\tSO4CuN4H12\t227.72819519042969"},
      {"{Cu(NH3)4}SO4", "SO4CuN4H12\tS1O4Cu1N4H12\tSO4CuN4H12\t227.72819519042969"},
      {"CuSO4·5H2O", hydrate},
      {"CuSO4•5H2O", hydrate},
      {"CuSO4*5H2O", hydrate},
      {"CuSO4．5H2O", hydrate},
      {"CuSO4··5H2O", hydrate},
      {"2H2O", "H4O2\tH4O2\tH4O2\t36.030399322509766"},
      {"3(NH4)2SO4", "S3O12N6H24\tS3O12N6H24\tS3O12N6H24\t396.402587890625"},
      {"D2O", "D2O\tD2O1\tD2O\t20.027603149414062"},
      {"CD3OD", "CD4O\tC1D4O1\tCD4O\t36.066806793212891"},
      {"T2O", "T2O\tT2O1\tT2O\t22.031497955322266"},
      {"[13C]6H12O6", "[13C]6H12O6\t[13C]6H12O6\t[13C]6H12O6\t186.111328125"},
      {"C5[13C]H12O6", "C5[13C]H12O6\tC5[13C]1H12O6\tC5[13C]H12O6\t181.14956665039062"},
      {"[15N]H3", "[15N]H3\t[15N]1H3\t[15N]H3\t18.023809432983398"},
      {"C0", "error\tsymbol\tC0"},
      {"CH3C0OH", "error\tsymbol\tC0"},
      {"H2O0", "error\tsymbol\tO0"},
      {"K4[Fe(CN)6", "error\tbrackets"},
      {"[Fe(CN)6)", "error\tbrackets"},
      {"[13]C", "error\tsymbol\t[13]"},
      {"[13X]", "error\tsymbol\t[13X]"},
      {"2", "error\tsymbol\t2"},
      {"2.5H2O", "error\tsymbol\t2"},
      {"CuSO4·5H2O·x", "error\tsymbol\tO·x"},  // the part after a dot joins the symbol before it
  };
  for (const auto& [expression, tsv] : cases) {
    SCOPED_TRACE(expression);
    const Result r = Invoke({"weigh", "--tsv", expression});
    EXPECT_EQ(r.status, tsv.starts_with("error") ? kExitFailed : kExitOk);
    EXPECT_EQ(r.out, expression + "\t" + tsv + "\n");
  }
}

TEST(Weigh, FieldsAndLinesStayWhole) {
  // TSV: a backslash, TAB, LF or CR never breaks the table.
  Result r = Invoke({"weigh", "--tsv", "a\\b\tc\nd\re", "H2O"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out,
            "a\\\\b\\tc\\nd\\re\terror\tsymbol\ta\\\\b\\tc\\nd\\re\n"
            "H2O\tH2O\tH2O1\tH2O\t18.015199661254883\n");
  // Readable lines show control bytes as \xNN, in the expression and in the message.
  r = Invoke({"weigh", "C\x1BH4", "H2O\t"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out,
            "C\\x1BH4  “C\\x1BH4”中符号为“C\\x1BH”的元素是错误的，请更正！\n"
            "H2O\\x09  symbols H2O  formula H2O  weight 18.0152\n");
}

// An argument that GBK cannot hold gets its own line; the others are weighed.
TEST(Weigh, ArgumentsThatGbkCannotHold) {
  struct Case {
    bool tsv;
    std::string out;
  };
  const Case cases[] = {
      {true,
       "\xF0\x9F\x98\x80\terror\tencoding\n"
       "H2O\tH2O\tH2O1\tH2O\t18.015199661254883\n"
       "\xFF\terror\tencoding\n"},
      {false,
       "\xF0\x9F\x98\x80  not text that GBK can hold\n"
       "H2O  symbols H2O  formula H2O  weight 18.0152\n"
       "\xFF  not text that GBK can hold\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsv);
    std::vector<std::string_view> args = {"weigh"};
    if (c.tsv) args.push_back("--tsv");
    for (std::string_view a : {"\xF0\x9F\x98\x80", "H2O", "\xFF"}) args.push_back(a);
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Weigh, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::string err;  // the whole of it: the message and where help is
  };
  const Case cases[] = {
      {{"weigh"}, "combicalc weigh: no expression given\nTry 'combicalc weigh --help'.\n"},
      {{"weigh", "--tsv"}, "combicalc weigh: no expression given\nTry 'combicalc weigh --help'.\n"},
      {{"weigh", "--grams", "H2O"}, "combicalc weigh: unknown option --grams\nTry 'combicalc weigh --help'.\n"},
      {{"weigh", "--grams\x1b[2J", "H2O"},
       "combicalc weigh: unknown option --grams\\x1B[2J\nTry 'combicalc weigh --help'.\n"},
      {{"weigh", "--table", "modern", "H2O"},
       "combicalc weigh: --table: classic or current\nTry 'combicalc weigh --help'.\n"},
      {{"weigh", "H2O", "--table"}, "combicalc weigh: --table: classic or current\nTry 'combicalc weigh --help'.\n"},
      {{"frobnicate"}, "combicalc: unknown command frobnicate\nTry 'combicalc --help'.\n"},
      {{"frob\x1b[2J"}, "combicalc: unknown command frob\\x1b[2J\nTry 'combicalc --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Result r = Invoke(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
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
