// The match command on the peak files of instruments: tables, MGF, mzML and
// mzXML matched as a typed list is, their scans and retention times chosen,
// and faulty files refused with the file and what is wrong.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "ms/exactmass.h"
#include "ms/ions.h"
#include "ms/matchtable.h"
#include "tests/support/spectrumwriter.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;
using test::CTestScan;
using test::TestSpectrumFormat;

// What one command run leaves behind: the exit status and the full text of both streams, so a test
// can check each apart.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Two templates, three amino acids, two amines: twelve products. A spectrum
// holds rows 1, 6 and 7 (row 6 as [M+Na]+) and two peaks of nothing.
class PeakSources : public ::testing::Test {
 protected:
  // A product to plant in the spectrum: the row expected in the match table, the formula and ion
  // that give its m/z, and the error in ppm put on it.
  struct Chosen {
    int row;
    const char* formula;
    const char* ion;
    double ppm;
  };
  // Rows count amines fastest, then amino acids, then templates, so row 6 is template 1 with Phe
  // and CH5N, and row 7 opens template 2. Each formula here belongs to one row of the twelve. Rows
  // 2 and 3 would not do: Gly with CH5N and Ala with NH3 both give C5H10O2N2, so a peak there
  // points to no single row.
  static constexpr Chosen kChosen[] = {
      {1, "C4H8O2N2", "[M+H]+", 2.5}, {6, "C12H16O2N2", "[M+Na]+", -3.5}, {7, "C9H10O2N2", "[M+H]+", 1.0}};
  static constexpr double kNothing[] = {150.5, 777.777};

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("combicalc-peaksources-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run can leave a directory that a later process with the same id would meet, so the
    // test starts by emptying it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Put("t.txt", "C2H4O2\r\nC7H6O2\r\n");
    Put("b1.txt", "Gly\r\nAla\r\nPhe\r\n");
    Put("b2.txt", "NH3\r\nCH5N\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the bytes as given, the CRLF line ends of the library lists included. The
    // temporary stream closes at the end of the statement, so the file is complete before anything
    // reads it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // Stream buffer iterators skip no white space, so the result is the file byte for byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::vector<CTestScan>& scans, TestSpectrumFormat format) const {
    std::string error;
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
    ASSERT_TRUE(test::WriteTestSpectrumFile(Path(name), scans, format, error)) << error;
  }

  static double Mz(const Chosen& c, double ppm) {
    // Both lookups are dereferenced unchecked: the ion must be one FindIon knows and the formula
    // one that can be weighed. An error of 2.5 ppm multiplies the m/z by 1.0000025, about 0.0003
    // at m/z 117.07.
    return FindIon(c.ion)->Mz(*WeighFormulaExact(c.formula, ResultQuantity::Mass)) * (1 + ppm * 1e-6);
  }
  // The m/z values of the spectrum, the chosen products first.
  static std::vector<double> Spectrum(double shiftPpm = 0) {
    std::vector<double> mz;
    // The shift adds to each product's own error: row 7, at 1.0 ppm, lies at 0.8 with a shift of
    // -0.2 and at 1.2 with 0.2. The peaks of nothing stay unshifted, so they are identical in
    // every scan.
    for (const Chosen& c : kChosen) mz.push_back(Mz(c, c.ppm + shiftPpm));
    for (const double x : kNothing) mz.push_back(x);
    return mz;
  }

  Result Match(std::vector<std::string> more) const {
    std::vector<std::string> args = {"match",
                                     "--template",
                                     Path("t.txt"),
                                     "--block1",
                                     Path("b1.txt"),
                                     "--block2",
                                     Path("b2.txt"),
                                     "--start-template",
                                     "T1",
                                     "--start-block1",
                                     "1",
                                     "--start-block2",
                                     "a"};
    // The case's arguments go last, so a case can end in an option without its value, as the one
    // with a bare --rt does.
    args.insert(args.end(), more.begin(), more.end());
    // The views point into the strings of args, which must stay alive and unchanged until RunCli
    // returns.
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    const int status = RunCli(views, out, err);
    return {status, out.str(), err.str()};
  }

  // The rows each peak matched, in peak order ("-" for none).
  static std::vector<std::string> MatchedRows(const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, '\t')) fields.push_back(cell);
      // Column 13 of the table holds the row number. It is read on match lines alone, as the split
      // drops an empty last cell and other lines may come out shorter.
      rows.push_back(fields[0] == "match" ? fields[12] : "-");
    }
    return rows;
  }

  fs::path dir;
};

TEST_F(PeakSources, EachFormatFindsTheProductsOfTheSpectrum) {
  const std::vector<double> mz = Spectrum();
  std::string list = "m/z\tintensity\n", table = "row ID,row m/z,row retention time (s),area\n";
  std::string mgf = "COM=synthesised\nBEGIN IONS\n";
  // Peak i gets intensity 100 * (i + 1) and a retention time of i + 1 minutes, written in seconds.
  // The --rt cases below count on this spacing.
  for (size_t i = 0; i < mz.size(); ++i) {
    const std::string x = FormatShortest(mz[i]), n = std::to_string(100 * (i + 1));
    list += x + "\t" + n + "\n";
    table += std::to_string(i + 1) + "," + x + "," + std::to_string(60 * (i + 1)) + "," + n + "\n";
    // The first BEGIN IONS already follows the file's header line, so the loop adds one from the
    // second block on. The fragment peak at 50.5 must not turn up in the results, which list the
    // five precursors.
    mgf += (i ? "BEGIN IONS\n" : "") + std::string("TITLE=") + n + "\nPEPMASS=" + x + " " + n +
           "\nRTINSECONDS=" + std::to_string(60 * (i + 1)) + "\n50.5 1\nEND IONS\n";
  }
  Put("list.txt", list);
  Put("table.csv", table);
  Put("peaks.mgf", mgf);
  // Two MS1 scans of the spectrum 0.4 ppm apart, an MS/MS scan between, and a
  // late scan of other ions.
  const std::vector<double> intensity(mz.size(), 1000);
  // The MS1 scans hold 5, 5 and 2 centroids. With the two close scans merged that makes 12
  // centroids and 5 + 2 = 7 peaks; the MS/MS scan adds to neither count.
  const std::vector<CTestScan> scans = {{11, 1, 1.0, false, Spectrum(-0.2), intensity},
                                        {12, 2, 1.1, false, {90.1}, {5}},
                                        {13, 1, 1.2, false, Spectrum(0.2), intensity},
                                        {14, 1, 9.0, false, {400.1, 500.2}, {7, 7}}};
  Write("run.mzML", scans, TestSpectrumFormat::MzML);
  Write("run.mzXML", scans, TestSpectrumFormat::MzXML);

  // Lists, tables and MGF files keep the order of the file, here that of Spectrum(). The --rt
  // bounds are in minutes and inclusive: 1.5-4 keeps the peaks at 2, 3 and 4 minutes, rows 6 and 7
  // and one of nothing.
  const std::vector<std::string> all = {"1", "6", "7", "-", "-"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> rows;
    std::string err;
  } cases[] = {
      {{"--peaks", Path("list.txt")}, all, ""},
      {{"--peaks", Path("table.csv")}, all, ""},
      {{"--peaks", Path("table.csv"), "--rt", "1.5-4"}, {"6", "7", "-"}, ""},
      {{"--peaks", Path("peaks.mgf")}, all, ""},
      {{"--peaks", Path("peaks.mgf"), "--rt", "0-2"}, {"1", "6"}, ""},
      // Merged peaks come in order of m/z: rows 1 (117.07), 7 (179.08) and 6 (243.11).
      {{"--peaks", Path("run.mzML")},
       {"1", "-", "7", "6", "-", "-", "-"},
       Path("run.mzML") + ": 3 MS1 scans, 12 centroids merged into 7 peaks\n"},
      {{"--peaks", Path("run.mzXML"), "--rt", "0.5-1.5"},
       {"1", "-", "7", "6", "-"},
       Path("run.mzXML") + ": 2 MS1 scans, 10 centroids merged into 5 peaks\n"},
      {{"--peaks", Path("run.mzML"), "--scan", "13"},
       {"1", "-", "7", "6", "-"},
       Path("run.mzML") + ": 1 MS1 scan, 5 centroids merged into 5 peaks\n"},
      // The tolerance merges too: at 0.1 ppm the products' centroids, 0.4 ppm apart, stay apart.
      {{"--peaks", Path("run.mzML"), "--rt", "0-2", "--ppm", "0.1"},
       std::vector<std::string>(8, "-"),
       Path("run.mzML") + ": 2 MS1 scans, 10 centroids merged into 8 peaks\n"},
  };
  // At 0.1 ppm the three products split in two and the two peaks of nothing still merge, 3 * 2 + 2
  // = 8. None matches, since the smallest error left is 0.8 ppm.
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const Result r = Match(c.args);
    // A failed run has no table worth comparing, so this stops the test, while the checks below
    // let the other cases go on.
    ASSERT_EQ(r.status, kExitOk) << r.err;
    // The whole error text is compared: runs report their merging there, and the other formats
    // must print nothing.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(MatchedRows(r.out), c.rows) << r.out;
  }
}

TEST_F(PeakSources, FaultyFilesAndChoicesAreRefusedBeforeTheRun) {
  // The fourth value marks the scan as a profile spectrum, which the command refuses to match.
  Write("profile.mzML", {{3, 1, 1.0, true, {195.0, 195.01}, {1, 9}}}, TestSpectrumFormat::MzML);
  Write("good.mzML", {{1, 1, 1.0, false, {195.0877}, {10}}}, TestSpectrumFormat::MzML);
  const std::string good = Contents("good.mzML");
  // Half of a good file ends in the middle of its XML, as after a broken copy.
  Put("cut.mzML", good.substr(0, good.size() / 2));
  Put("nopepmass.mgf", "BEGIN IONS\nTITLE=x\n100.1 5\nEND IONS\n");
  Put("nomz.csv", "id,rt,area\n1,5.2,1000\n");
  Put("cut.mgf", "BEGIN IONS\nPEPMASS=195.0877\n100.1 5\n");
  Put("list.txt", "195.0877\n");
  // Stands for the result of an earlier run. Every case names it as --output, and a refusal must
  // leave it as it was.
  Put("old.tsv", "old table");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // its start
  } cases[] = {
      {{"--peaks", Path("profile.mzML")},
       "combicalc match: " + Path("profile.mzML") + ": scan 3 is a profile spectrum: centroid it first"},
      {{"--peaks", Path("cut.mzML")}, "combicalc match: " + Path("cut.mzML") + ": not a readable mzML file ("},
      {{"--peaks", Path("nopepmass.mgf")},
       "combicalc match: " + Path("nopepmass.mgf") + ", line 1: the block has no PEPMASS (the precursor's m/z)\n"},
      {{"--peaks", Path("cut.mgf")},
       "combicalc match: " + Path("cut.mgf") + ", line 1: BEGIN IONS without END IONS (is the file cut short?)\n"},
      {{"--peaks", Path("nomz.csv")},
       "combicalc match: " + Path("nomz.csv") + ", line 1: the header \"id,rt,area\" names no m/z column"},
      {{"--peaks", Path("good.mzML"), "--scan", "2"},
       "combicalc match: " + Path("good.mzML") + ": no MS1 scan numbered 2\n"},
      {{"--peaks", Path("list.txt"), "--scan", "1"},
       "combicalc match: " + Path("list.txt") + ": --scan is for mzML and mzXML files\n"},
      {{"--peaks", Path("list.txt"), "--rt", "1-2"},
       "combicalc match: " + Path("list.txt") + ": no retention times for --rt"},
      {{"--peaks", Path("list.txt"), "--rt", "6-5"}, "combicalc match: --rt: FROM-TO in minutes (5-6.5), not 6-5\n"},
      {{"--peaks", Path("list.txt"), "--rt"}, "combicalc match: option --rt needs a value\n"},
      {{"--peaks", Path("list.txt"), "--scan", "x"}, "combicalc match: --scan: a scan number, not x\n"},
      {{"--peaks", Path("list.txt"), "--scan", "-1"}, "combicalc match: --scan: a scan number, not -1\n"},
      {{"--peaks", Path("list.txt"), "--scan", "1", "--rt", "1-2"},
       "combicalc match: --scan and --rt: one selection only\n"},
  };
  // Each case goes through the same checks: a usage error, the expected message, nothing on
  // standard output and the old table untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"--output", Path("old.tsv")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Match(args);
    EXPECT_EQ(r.status, kExitUsage);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix. Some messages go on with details the cases leave out, such as the reason a cut mzML
    // file cannot be read.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // The message must be a single line: its first line break is either the last character or the
    // one right before a closing line that starts with "Try".
    EXPECT_EQ(r.err.find('\n'), r.err.find("Try") == std::string::npos ? r.err.size() - 1 : r.err.find("\nTry"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Contents("old.tsv"), "old table");
  }
}

// The sample peak files of the README hold the peaks of today's sample lists:
// five products (two as [M+Na]+) and two peaks of nothing, whatever the format.
TEST(SamplePeakFiles, HoldThePeaksOfTheSampleLists) {
  // The build defines this macro as the source directory, so the samples are found whatever the
  // working directory.
  const std::string source = COMBICALC_SOURCE_DIR;
  const std::vector<std::string> library = {"--template", source + "/examples/peptide-templates.txt",
                                            "--block1",   source + "/examples/peptide-amino-acids.txt",
                                            "--block2",   source + "/examples/peptide-amines.txt"};
  // The m/z values are compared as text with three decimals and as sets, because the formats may
  // list the peaks in different orders. A value that comes up on several lines counts once.
  const std::set<std::string> products = {"160.108", "231.145", "324.154", "330.143", "350.147"};
  const std::set<std::string> nothing = {"455.000", "612.300"};
  for (const std::string file :
       {"examples/peptide-peaks.txt", "tests/data/peaks/peptide-features.csv", "tests/data/peaks/peptide-msms.mgf",
        "tests/data/peaks/peptide-run.mzML", "tests/data/peaks/peptide-run.mzXML"}) {
    SCOPED_TRACE(file);
    std::vector<std::string> args = {"match", "--peaks", source + "/" + file};
    args.insert(args.end(), library.begin(), library.end());
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(views, out, err), kExitOk) << err.str();
    std::set<std::string> matched, unmatched;
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
      const std::string status = line.substr(0, line.find('\t'));
      // The m/z is the second column. In a line starting "match", tab, "160.1081", tab, the number
      // starts at 6 and runs 14 - 6 = 8 characters.
      const size_t from = line.find('\t') + 1;
      const std::string mz = FormatFixed(std::stod(line.substr(from, line.find('\t', from) - from)), 3);
      (status == "match" ? matched : unmatched).insert(mz);
      EXPECT_TRUE(status == "match" || status == "unmatched") << line;
    }
    // Comparing both sets in full catches a product that is missed as well as a peak of nothing
    // that finds a match.
    EXPECT_EQ(matched, products);
    EXPECT_EQ(unmatched, nothing);
  }
}

}  // namespace
}  // namespace combicalc
