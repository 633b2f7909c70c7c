#include "ms/peaks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ms/texts.h"

namespace combicalc {
namespace {

struct Expected {
  double mz;
  double intensity;  // < 0: none
  size_t line;
};

TEST(ReadPeakText, ReadsTheFormsSpectrumProgramsWrite) {
  CPeakOptions decimalComma;
  decimalComma.decimalComma = true;
  struct Case {
    std::string_view name;
    std::string text;
    std::vector<Expected> peaks;
    CPeakOptions options = {};
  } cases[] = {
      {"m/z only", "195.0877\n203.0526\n", {{195.0877, -1, 1}, {203.0526, -1, 2}}},
      {"blank", "195.0877 1200\n", {{195.0877, 1200, 1}}},
      {"tabs and CR LF", "195.0877\t1200\r\n203.0526\t\t35.5\r\n", {{195.0877, 1200, 1}, {203.0526, 35.5, 2}}},
      {"comma", "195.0877,1200\n203.0526 , 1e3\n", {{195.0877, 1200, 1}, {203.0526, 1000, 2}}},
      {"semicolon", "195.0877;1200", {{195.0877, 1200, 1}}},
      {"header", "m/z,intensity\n195.0877,1200\n", {{195.0877, 1200, 2}}},
      {"comments and blank lines",
       "# exported spectrum\n\n  195.0877  # the main peak\n   \n#203\n203.0526\n",
       {{195.0877, -1, 3}, {203.0526, -1, 6}}},
      {"lone CR", "195.0877\r203.0526", {{195.0877, -1, 1}, {203.0526, -1, 2}}},
      {"comment before header", "# run 12\nmz\tint\n100\t5\n", {{100, 5, 3}}},
      {"exponent, plus sign, zero intensity", "+1.5e2 0\n", {{150, 0, 1}}},
      {"a line of the longest length",
       "100" + std::string(kMaxPeakLineBytes - 3, ' ') + "\n200\n",
       {{100, -1, 1}, {200, -1, 2}}},
      // A comma after an m/z with decimals separates; whole m/z values around it do not make it a decimal comma.
      {"comma after decimals", "100.5,3\n200,4\n", {{100.5, 3, 1}, {200, 4, 2}}},
      {"whole m/z without commas", "100 3\n200\t4\n", {{100, 3, 1}, {200, 4, 2}}},
      {"decimal commas when asked",
       "160,10834 1200\n175,1;35,5\n203.05\t1,5e3\n",
       {{160.10834, 1200, 1}, {175.1, 35.5, 2}, {203.05, 1500, 3}},
       decimalComma},
      {"decimal commas and a header", "m/z;Intensity\n160,10834;1200\n", {{160.10834, 1200, 2}}, decimalComma},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CPeak> peaks;
    CPeakError error;
    ASSERT_TRUE(ReadPeakText(c.text, peaks, error, c.options)) << mstext::PeakErrorText("x", error);
    ASSERT_EQ(peaks.size(), c.peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_EQ(peaks[i].mz, c.peaks[i].mz);
      EXPECT_EQ(peaks[i].hasIntensity, c.peaks[i].intensity >= 0);
      if (c.peaks[i].intensity >= 0) {
        EXPECT_EQ(peaks[i].intensity, c.peaks[i].intensity);
      }
      EXPECT_EQ(peaks[i].line, c.peaks[i].line);
    }
  }
}

TEST(ReadPeakText, RefusesFaultyListsNamingTheLine) {
  const std::string longLine = "195." + std::string(10 << 20, '1');
  CPeakOptions decimalComma;
  decimalComma.decimalComma = true;
  struct Case {
    std::string_view name;
    std::string text;
    PeakProblem problem;
    size_t line;
    std::string_view message;  // as the command-line tool writes it for file f.txt
    CPeakOptions options = {};
  } cases[] = {
      {"prose", "Peak list of sample 4\nthe second line is text\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"the\" is not a number"},
      {"second header", "mz\n100\nmz\n", PeakProblem::NotNumber, 3, "f.txt, line 3: \"mz\" is not a number"},
      {"negative", "100\n-195.1\n", PeakProblem::NotPositive, 2, "f.txt, line 2: m/z \"-195.1\" is not above zero"},
      {"zero", "0\n", PeakProblem::NotPositive, 1, "f.txt, line 1: m/z \"0\" is not above zero"},
      {"zero written long", "0.000e0 5\n", PeakProblem::NotPositive, 1,
       "f.txt, line 1: m/z \"0.000e0\" is not above zero"},
      {"nan", "100\nnan\n", PeakProblem::NotFinite, 2, "f.txt, line 2: \"nan\" is not a finite number"},
      {"nan intensity", "100 NaN\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"NaN\" is not a finite number"},
      {"infinity", "inf\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"inf\" is not a finite number"},
      {"overflow", "1e999\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"1e999\" is not a finite number"},
      {"10 MB line", "100\n" + longLine + "\n", PeakProblem::LineTooLong, 2,
       "f.txt, line 2: line longer than 4096 bytes"},
      {"empty", "", PeakProblem::NoPeaks, 0, "f.txt: no peaks (one m/z per line)"},
      {"only a header and comments", "# nothing\nmz intensity\n", PeakProblem::NoPeaks, 0,
       "f.txt: no peaks (one m/z per line)"},
      {"three values", "100 5 2\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"decimal comma", "100,5,2\n", PeakProblem::DecimalComma, 1,
       "f.txt, line 1: \"100,5\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"decimal commas on every line", "# exported\n160,10834\n175,11899  # base peak\n", PeakProblem::DecimalComma, 2,
       "f.txt, line 2: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"decimal commas after a header and a whole m/z", "m/z,intensity\n100\n160,10834 1200,5\n",
       PeakProblem::DecimalComma, 3,
       "f.txt, line 3: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as "
       "decimal marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"three values without a comma", "100 5 2,5\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"three values with decimals", "100.5,5,2\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"two decimal commas in a value", "160,1,5\n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \"160,1,5\" is not a number", decimalComma},
      {"comma as a separator when decimal", "160,1 , 5\n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \",\" is not a number", decimalComma},
      {"trailing comma", "195.0877,\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"195.0877,\" is not a number"},
      {"trailing semicolon", "195.0877 ; \n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \"195.0877 ; \" is not a number"},
      {"leading comma", ",195.0877\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \",195.0877\" is not a number"},
      {"negative on the first line", "-5\n100\n", PeakProblem::NotPositive, 1,
       "f.txt, line 1: m/z \"-5\" is not above zero"},
      {"long value quoted in part", "100\n1" + std::string(49, 'x') + "\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number"},
      {"a line one byte too long", "100\n200" + std::string(kMaxPeakLineBytes - 2, ' ') + "\n",
       PeakProblem::LineTooLong, 2, "f.txt, line 2: line longer than 4096 bytes"},
      {"missing value", "100,,5\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"100,,5\" is not a number"},
      {"trailing unit", "195.0877Da\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"195.0877Da\" is not a number"},
      {"binary bytes", std::string("100\n1\x01\x7f~\xff\n", 10), PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"1\\x01\\x7f~\\xff\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CPeak> peaks = {CPeak{1.0, 0, false, 9}};
    CPeakError error;
    EXPECT_FALSE(ReadPeakText(c.text, peaks, error, c.options));
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(mstext::PeakErrorText("f.txt", error), c.message);
    ASSERT_EQ(peaks.size(), 1u);  // untouched
    EXPECT_EQ(peaks[0].line, 9u);
  }
}

// The bytes of an ASCII text in UTF-16 with its byte-order mark.
std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// Peak files are decoded as the list files are; a file that cannot be read
// or decoded is named with the reason.
TEST(ReadPeakFile, ReadsTheEncodingsOfListFilesAndNamesAFileThatCannotBeRead) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("combicalc-peaks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string list = "m/z\tintensity\r\n195.0877\t100\r\n# \xE6\xA0\xB7\xE5\x93\x81 4\r\n203.0526\t7\r\n";
  struct Case {
    std::string name;
    std::string bytes;    // not written when empty
    std::string message;  // empty: read as list
  } cases[] = {
      {"ascii.txt", "m/z\tintensity\n195.0877\t100\n203.0526\t7\n", ""},
      {"utf8.txt", list, ""},
      {"utf8-mark.txt", "\xEF\xBB\xBF" + list, ""},
      {"utf16le.txt", Utf16("m/z\tintensity\r\n195.0877\t100\r\n203.0526\t7\r\n", false), ""},
      {"utf16be.txt", Utf16("m/z,intensity\n195.0877,100\n203.0526,7\n", true), ""},
      {"gbk.txt", "# \xD1\xF9\xC6\xB7\n195.0877 100\n203.0526 7\n", ""},
      {"utf16-odd.txt", Utf16("195.0877\t100\n203.0526\t7\n", false) + "\n",
       ": cannot read: line 3: not valid UTF-16 text"},
      {"utf8-mark-bad.txt",
       "\xEF\xBB\xBF"
       "195.0877\n\xFF\n",
       ": cannot read: line 2: not valid UTF-8 text"},
      {"missing.txt", "", ": cannot read: No such file or directory"},
      {"", "", ": cannot read: Is a directory"},  // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    std::vector<CPeak> peaks;
    CPeakError error;
    EXPECT_EQ(ReadPeakFile(path, peaks, error), c.message.empty());
    if (c.message.empty()) {
      ASSERT_EQ(peaks.size(), 2u) << mstext::PeakErrorText(path, error);
      EXPECT_EQ(peaks[0].mz, 195.0877);
      EXPECT_EQ(peaks[0].intensity, 100);
      EXPECT_EQ(peaks[1].mz, 203.0526);
      EXPECT_EQ(peaks[1].intensity, 7);
    } else {
      EXPECT_EQ(error.problem, PeakProblem::CannotRead);
      EXPECT_EQ(mstext::PeakErrorText(path, error), path + c.message);
      EXPECT_TRUE(peaks.empty());
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace combicalc
