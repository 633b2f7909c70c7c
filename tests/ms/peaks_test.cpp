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
  struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<Expected> peaks;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CPeak> peaks;
    CPeakError error;
    ASSERT_TRUE(ReadPeakText(c.text, peaks, error)) << mstext::PeakErrorText("x", error);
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
  struct Case {
    std::string_view name;
    std::string text;
    PeakProblem problem;
    size_t line;
    std::string_view message;  // as the command-line tool writes it for file f.txt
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
      {"decimal comma", "100,5,2\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"missing value", "100,,5\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"100,,5\" is not a number"},
      {"trailing unit", "195.0877Da\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"195.0877Da\" is not a number"},
      {"binary bytes", std::string("100\n1\x01\xff\n", 8), PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"1\\x01\\xff\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CPeak> peaks = {CPeak{1.0, 0, false, 9}};
    CPeakError error;
    EXPECT_FALSE(ReadPeakText(c.text, peaks, error));
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(mstext::PeakErrorText("f.txt", error), c.message);
    ASSERT_EQ(peaks.size(), 1u);  // untouched
    EXPECT_EQ(peaks[0].line, 9u);
  }
}

TEST(ReadPeakFile, NamesAFileThatCannotBeRead) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("combicalc-peaks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "good.txt") << "195.0877 100\n";
  struct Case {
    std::string path;
    bool ok;
    std::string message;
  } cases[] = {
      {(dir / "good.txt").string(), true, ""},
      {(dir / "missing.txt").string(), false,
       (dir / "missing.txt").string() + ": cannot read: No such file or directory"},
      {dir.string(), false, dir.string() + ": cannot read: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<CPeak> peaks;
    CPeakError error;
    EXPECT_EQ(ReadPeakFile(c.path, peaks, error), c.ok);
    if (c.ok) {
      ASSERT_EQ(peaks.size(), 1u);
      EXPECT_EQ(peaks[0].intensity, 100);
    } else {
      EXPECT_EQ(error.problem, PeakProblem::CannotRead);
      EXPECT_EQ(mstext::PeakErrorText(c.path, error), c.message);
      EXPECT_TRUE(peaks.empty());
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace combicalc
