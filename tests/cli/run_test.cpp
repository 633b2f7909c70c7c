/*
 * Calls the run command in-process through RunCli and compares its exit status, both output
 * streams and the file it writes with expected text. The fixture gives a test its own folder
 * holding three small lists; Invoke puts "run" before the test's arguments and hands back what
 * came out. Reports on standard output are compared as UTF-8, and reports in a file after
 * conversion with TextGbk. The expected formulas follow one rule: a product is the sum of its
 * parts less one H2O per bond, so two parts lose one water and three parts lose two.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "io/gbk.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

// What one call gave. The text is copied out of the streams, so it outlives them.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Takes a string, not a char, because the rule characters ━ and ─ are three bytes each in UTF-8.
std::string Repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}
// 48 characters are 144 bytes here; the line ends in CR LF, as the report's other lines do.
const std::string kTop = Repeat("━", 48) + "\r\n";
const std::string kUnder = Repeat("─", 48) + "\r\n";
// For a report of weights without numbers. Numbering adds a column and --mass changes the last
// word, so tests using those spell out their own heading.
const std::string kUnnumberedHeading =
    "序号                              分子组合表达式                  组合分子重量\r\n";

class RunCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart tests that run at the same time, in one
    // process or in several.
    dir = fs::temp_directory_path() / ("combicalc-run-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder under the same name; its files must not reach
    // this test.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Put("t.txt", "H2O\r\nCH4\r\n");
    Put("b1.txt", "NH3\n\nCO2");  // LF only, an empty line, no final line end
    Put("b2.txt", "Gly\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Binary mode keeps line ends and zero bytes as given. The stream is a temporary, closed at the
  // end of the statement, so the file is complete before a command reads it.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The views point into args, which is this call's own copy and lives until RunCli has returned.
  Result Invoke(std::vector<std::string> args) const {
    std::vector<std::string_view> views = {"run"};
    for (const std::string& a : args) views.push_back(a);
    std::ostringstream out, err;
    const int status = RunCli(views, out, err);
    return {status, out.str(), err.str()};
  }

  fs::path dir;
};

// Two parts lose one water: H2O + NH3 gives H3N, 17.0304. CH4 + NH3 has no oxygen to give up, so
// its weight reads 无法计算 (cannot be calculated), yet the row stays and the run still succeeds.
TEST_F(RunCommand, PlainReportOnStandardOutputInUtf8) {
  // No direction is given for the template, so its number stays 1 for both entries, while block
  // one counts up from A to B. That makes 1A and 1B appear twice each, the two repeats the note
  // counts.
  const Result r = Invoke({"--template", Path("t.txt"), "--block1", Path("b1.txt"), "--start-template", "1",
                           "--start-block1", "A", "--direction-block1", "increase"});
  EXPECT_EQ(r.status, kExitOk);
  // Both templates are numbered 1, so their products share numbers.
  EXPECT_EQ(r.err,
            "提示: 没有构建单元二，输出结果中将缺少构件单元二！\n"
            "提示: 有2个组合分子编号重复出现，例如第1行（1+A）与第3行（1+A）的编号都是“1A”。\n");
  // Two templates x two entries of block one, the empty line skipped.
  EXPECT_EQ(r.out,
            kTop +
                "序号     分子编号表达式                     分子组合表达式                        组合分子重量\r\n" +
                kUnder +
                "  1    1 + A —> 1A          H2O +        NH3 —>             H3N               17.0304\r\n"
                "  2    1 + B —> 1B          H2O +        CO2 —>             O2C               44.0098\r\n"
                "  3    1 + A —> 1A          CH4 +        NH3 —>          C1H5N1              无法计算\r\n"
                "  4    1 + B —> 1B          CH4 +        CO2 —>           C2H2O               42.0372\r\n" +
                kTop);
}

TEST_F(RunCommand, OutputFileIsGbkAndTheNameChoosesTheLayout) {
  // No numbering option is given, so the number column is missing. Three parts lose two waters:
  // CH4 + NH3 + C2H5O2N is C3H12O2N2, less H4O2 gives C3H8N2. Glycine's oxygen makes this row
  // weighable, unlike the same pair without it.
  const std::string plain = kTop + kUnnumberedHeading + kUnder +
                            "  1          H2O +        NH3 +    C2H5O2N —>         H6ON2C2             74.0822\r\n"
                            "  2          H2O +        CO2 +    C2H5O2N —>         H3O3C3N            101.0616\r\n"
                            "  3          CH4 +        NH3 +    C2H5O2N —>          C3H8N2             72.1096\r\n"
                            "  4          CH4 +        CO2 +    C2H5O2N —>         C4H5O2N             99.0890\r\n" +
                            kTop;
  // The same four rows as one line of markup. The CR LF after each weight stays inside its cell,
  // and nothing follows the closing tag.
  const std::string html =
      "<table border=1 width=100% cellspacing=0 cellpadding=0 bordercolorlight=#C0C0C0 bordercolordark=#FFFFFF> "
      "<tr> <td width=10%>序号</td> <td width=51%>分子组合反应式</td><td width=39%>组合分子重量</td></tr>"
      "<tr><td>  1</td><td>H<sub>2</sub>O + NH<sub>3</sub> + C<sub>2</sub>H<sub>5</sub>O<sub>2</sub>N ---->         "
      "H<sub>6</sub>ON<sub>2</sub>C<sub>2</sub></td><td>             74.0822\r\n</td></tr>"
      "<tr><td>  2</td><td>H<sub>2</sub>O + CO<sub>2</sub> + C<sub>2</sub>H<sub>5</sub>O<sub>2</sub>N ---->         "
      "H<sub>3</sub>O<sub>3</sub>C<sub>3</sub>N</td><td>            101.0616\r\n</td></tr>"
      "<tr><td>  3</td><td>CH<sub>4</sub> + NH<sub>3</sub> + C<sub>2</sub>H<sub>5</sub>O<sub>2</sub>N ---->          "
      "C<sub>3</sub>H<sub>8</sub>N<sub>2</sub></td><td>             72.1096\r\n</td></tr>"
      "<tr><td>  4</td><td>CH<sub>4</sub> + CO<sub>2</sub> + C<sub>2</sub>H<sub>5</sub>O<sub>2</sub>N ---->         "
      "C<sub>4</sub>H<sub>5</sub>O<sub>2</sub>N</td><td>             99.0890\r\n</td></tr></table>";
  struct Case {
    std::string name;
    bool html;
  };
  // HTML is chosen when the name ends in htm or html, in capitals too and even without a dot
  // (myhtm). In r.htmx the letters are there but not at the end, so it gets the plain layout.
  const Case cases[] = {{"r.html", true}, {"r.HTM", true}, {"r.shtml", true}, {"myhtm", true},
                        {"r.txt", false}, {"r", false},    {"r.htmx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Invoke({"--template", Path("t.txt"), "--block1", Path("b1.txt"), "--block2", Path("b2.txt"),
                             "--output", Path(c.name)});
    EXPECT_EQ(r.status, kExitOk);
    // With --output the report goes to the file alone.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Contents(c.name), TextGbk(c.html ? html : plain));  // GBK, not UTF-8
  }
}

// With --symbols Gly stays a unit, so the lost water can push the loose atoms below zero: NH3 +
// Gly + H2O is N1H5Gly1O1, less H4O2 gives N1H1Gly1O-1. The mass is still printed, since Gly holds
// the oxygen that is owed. At 0 decimals the figures equal the rounded weights of the test above
// (74.0822 to 74), so the heading is what shows --mass arrived.
TEST_F(RunCommand, OptionsReachTheRun) {
  const Result r = Invoke({"--template", Path("t.txt"), "--block1", Path("b1.txt"), "--block2", Path("b2.txt"),
                           "--order", "B1+B2+T", "--symbols", "--mass", "--decimals", "0"});
  EXPECT_EQ(r.status, kExitOk);
  // Building block one first and in the outer loop, the template last and inner.
  EXPECT_EQ(r.out, kTop + "序号                              分子组合表达式                  组合分子质量\r\n" +
                       kUnder +
                       "  1          NH3 +        Gly +        H2O —>     N1H1Gly1O-1                  74\r\n"
                       "  2          NH3 +        Gly +        CH4 —>      N1H3Gly1C1                  72\r\n"
                       "  3          CO2 +        Gly +        H2O —>     C1O1Gly1H-2                 101\r\n"
                       "  4          CO2 +        Gly +        CH4 —>          C2Gly1                  99\r\n" +
                       kTop);
}

// The bad entry is the second of its list, after a good one. The notes still come before the
// error, and the file already at the output path must keep its bytes.
TEST_F(RunCommand, AStopExitsTwoAndLeavesTheOutputAlone) {
  Put("bad.txt", "H2O\r\nCa(OH2\r\n");
  Put("old.txt", "old report");
  const Result r = Invoke({"--template", Path("t.txt"), "--block1", Path("bad.txt"), "--output", Path("old.txt")});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err,
            "提示: 没有构建单元二，输出结果中将缺少构件单元二！\n"
            "提示: 分子模板和构建单元没有编号，输出结果中将缺少编号！\n"
            "错误: “Ca(OH2”中缺少了“（”或“）”\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Contents("old.txt"), "old report");
}

// Files that cannot be read or written end with the usage status too, not with kExitFailed, which
// is for a run that stops on what it was given.
TEST_F(RunCommand, UsageAndFileErrors) {
  struct Case {
    std::vector<std::string> args;
    // Only a part of the expected message: it is searched for, so notes may come before it and the
    // rest of the line or the help pointer after it.
    std::string err;
  };
  const std::string t = Path("t.txt"), b1 = Path("b1.txt");
  // The bad values sit just past their limits: 10 where 9 is the highest, and A123456B with 8
  // bytes where 7 fit.
  const Case cases[] = {
      {{"--block1", b1}, "combicalc run: --template FILE is required"},
      {{"--template", t}, "combicalc run: --block1 FILE is required"},
      {{"--template", t, "--block1", b1, "--order", "T+B2"}, "combicalc run: --order: one of"},
      {{"--template", t, "--block1", b1, "--decimals", "10"}, "combicalc run: --decimals: a number from 0 to 9"},
      {{"--template", t, "--block1", b1, "--start-block1", "A123456B"},
       "combicalc run: --start-block1: at most 7 bytes in GBK; a Chinese character takes 2"},
      {{"--template", t, "--block1", b1, "--direction-template", "up"},
       "combicalc run: --direction-template: increase"},
      {{"--template", t, "--block1", b1, "--colour"}, "combicalc run: unknown option --colour"},
      {{"--template", t, "--block1", b1, "--output"}, "combicalc run: option --output needs a value"},
      {{"--template", t, "--block1", b1, "extra"}, "combicalc run: unexpected argument extra"},
      {{"--template", Path("missing.txt"), "--block1", b1},
       "combicalc run: cannot read " + Path("missing.txt") + ": No such file or directory"},
      {{"--template", t, "--block1", dir.string()}, "combicalc run: cannot read " + dir.string() + ": Is a directory"},
      {{"--template", t, "--block1", b1, "--output", Path("no/such/dir/r.txt")},
       "combicalc run: cannot write " + Path("no/such/dir/r.txt") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Result r = Invoke(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find(c.err), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  // Help goes to standard output, without any list being named.
  EXPECT_EQ(Invoke({"--help"}).out, std::string(RunHelp()));
}

// A usage error is its line and where to find the help, never the whole help;
// names and arguments show their control bytes.
TEST_F(RunCommand, UsageErrorsAreOneLineWithTheHelpPointer) {
  struct Case {
    std::vector<std::string> args;
    // The message between "combicalc run: " and the help pointer, compared whole here, not
    // searched for.
    std::string what;
  };
  const std::string t = Path("t.txt"), b1 = Path("b1.txt");
  // The limit on a start number counts GBK bytes: 中中中中 is 4 characters but 8 bytes, one over 7. An
  // empty file name is refused as a usage error, with the help pointer, not as a file that cannot
  // be opened.
  const Case cases[] = {
      {{"--template", t, "--block1", b1, "--output", ""}, "--output: the file name is empty"},
      {{"--template", "", "--block1", b1}, "--template: the file name is empty"},
      {{"--template", t, "--block1", ""}, "--block1: the file name is empty"},
      {{"--template", t, "--block1", b1, "--block2", ""}, "--block2: the file name is empty"},
      {{"--template", t, "--block1", b1, "--start-template", "中中中中"},
       "--start-template: at most 7 bytes in GBK; a Chinese character takes 2"},
      {{"--template", t, "--block1", b1, "--bogus\x1b[2J", "1"}, "unknown option --bogus\\x1b[2J"},
      // An option of another command is not taken as one that needs a value.
      {{"--template", t, "--block1", b1, "--missing"}, "unknown option --missing (an option of combicalc match)"},
      {{"--template", t, "--block1", b1, "--ion", "M+H"},
       "unknown option --ion (an option of combicalc match and combicalc isobars)"},
      {{"--template", t, "--block1", b1, "--tsv"}, "unknown option --tsv (an option of combicalc weigh)"},
      {{"--template", t, "--block1", b1, "--order", "T\r+B1"},
       "--order: one of T+B1+B2, B1+T+B2, B1+B2+T, T+B1, B1+T, not T\\x0d+B1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Invoke(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_EQ(r.err, "combicalc run: " + c.what + "\nTry 'combicalc run --help'.\n");
    EXPECT_EQ(r.out, "");
  }
  // A file error names the path with its control bytes spelled out, and has no help pointer after
  // it.
  const Result r = Invoke({"--template", Path("t\x1b]0;x\x07.txt"), "--block1", b1});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.err, "combicalc run: cannot read " + Path("t\\x1b]0;x\\x07.txt") + ": No such file or directory\n");
}

// Numbering options count without the list's file, as the dialog's fields do.
TEST_F(RunCommand, NumberingWithoutTheListFileStillCounts) {
  // There is no block two here, yet its start number makes this a numbered run, which then stops
  // because the template has no number. The value -3 begins with a hyphen and is still taken as a
  // value, not as an option.
  const Result r = Invoke({"--template", Path("t.txt"), "--block1", Path("b1.txt"), "--start-block2", "-3"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err, "提示: 没有构建单元二，输出结果中将缺少构件单元二！\n警告: 分子模板没有编号！请输入编号！\n");
  EXPECT_EQ(r.out, "");
}

// A list file from another machine reads as the same list; one that holds a
// character GBK has no code for is refused whole, with its line.
TEST_F(RunCommand, ListFilesInOtherEncodings) {
  // The entries side by side: what reaches the run (its report, or the
  // message that refuses an entry) is the same for every encoding. The entries
  // themselves are compared where the list file is read.
  const auto run = [this](const std::string& list) {
    return Invoke({"--template", Path(list), "--block1", Path("b1.txt"), "--symbols"});
  };
  // The GBK file is the yardstick: the cases below hold the same two entries.
  Put("gbk.txt", "H2O\r\n" + TextGbk("甘氨酸") + "\r\n");
  const Result gbk = run("gbk.txt");
  // Without this, two runs that printed nothing would count as equal.
  ASSERT_NE(gbk.out + gbk.err, "");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The UTF-16 texts hold zero bytes, so their lengths are given: 20 is the mark, six ASCII
  // characters and three Chinese ones at two bytes each. The literals are split before the 2
  // because \02 would be read as one octal escape. Stray carriage returns, blank lines and padding
  // must not change the entries.
  const Case cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBFH2O\r\n甘氨酸\r\n"},
      {"UTF-8 without a mark, padded", "  H2O \n\n甘氨酸\t\n"},
      {"UTF-16LE", std::string("\xFF\xFEH\0"
                               "2\0O\0\r\0\r\0\n\0\x18\x75\x28\x6C\x78\x91",
                               20)},
      {"UTF-16BE", std::string("\xFE\xFF\0H\0"
                               "2\0O\0\n\x75\x18\x6C\x28\x91\x78\0\r",
                               18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("x.txt", c.bytes);
    const Result r = run("x.txt");
    EXPECT_EQ(r.status, gbk.status);
    EXPECT_EQ(r.out, gbk.out);
    // The list files have different names, so equal messages also mean that none of them names the
    // file.
    EXPECT_EQ(r.err, gbk.err);
  }
  Put("x.txt", "H2O\n\n\xE2\x82\xA9\n");
  const Result r = Invoke({"--template", Path("x.txt"), "--block1", Path("b1.txt")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.err, "combicalc run: cannot read " + Path("x.txt") +
                       ": line 3: the character U+20A9 cannot be written in GBK\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace combicalc
