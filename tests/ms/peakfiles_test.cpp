// Peak sources read from files: mzML and mzXML written by the library's own
// writer, read through the spectrum module; text through its encodings; pipes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ms/peaks.h"
#include "ms/texts.h"
#include "tests/support/spectrumwriter.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;
using test::CTestScan;
using test::TestSpectrumFormat;

// One peak a read should give. A negative intensity, written -1 below, means the peak must carry
// none, while 0 would still count as a measured one.
struct Expected {
  double mz;
  double intensity;  // < 0: none
};

// An LC-MS run: three MS1 scans whose centroids of one ion lie within a ppm of
// one another, and an MS/MS scan between them that is never read.
std::vector<CTestScan> LcMsRun() {
  // Each row gives scan number, MS level, retention time in minutes, the profile flag, the m/z
  // values and their intensities. The MS1 scans hold 3 + 3 + 2 = 8 centroids. Merged, the three
  // near 195.0877 give (195.0877 × 100 + 195.08775 × 300 + 195.0878 × 100) / 500 = 195.08775 with
  // intensity 500, and the two near 203.0525 average to 203.05255, which leaves five peaks.
  return {
      {1, 1, 0.5, false, {195.0877, 203.0526, 500}, {100, 50, 5}},
      {2, 2, 0.6, false, {90, 120}, {1, 1}},
      {3, 1, 1.0, false, {195.08775, 203.0525, 612.3}, {300, 50, 7}},
      {4, 1, 1.5, false, {195.0878, 350.1467}, {100, 20}},
  };
}

// Gives each test a folder of its own, with helpers to write spectra or raw bytes there and to
// compare the peaks read back.
class PeakFiles : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run side by side out of one another's
  // folders. Removing the folder first clears what an interrupted run with the same id may have
  // left.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("combicalc-peakfiles-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // The failure is asserted here, with the writer's reason, because ASSERT_TRUE needs a function
  // that returns void.
  void Write(const std::string& name, const std::vector<CTestScan>& scans, TestSpectrumFormat format) const {
    std::string error;
    ASSERT_TRUE(test::WriteTestSpectrumFile(Path(name), scans, format, error)) << error;
  }
  // Binary mode keeps every byte as stored: the result is cut in half, fed to ReadPeakBytes, sent
  // through a pipe and compared with the decoded text.
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the test reads it.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  static void ExpectPeaks(const std::vector<CPeak>& peaks, const std::vector<Expected>& expected) {
    // A wrong count has to stop here, since the loop indexes both vectors by the same i.
    ASSERT_EQ(peaks.size(), expected.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      // A merged m/z is a weighted mean, so rounding in its last digits is allowed for; 1e-9 is
      // far below the 0.00005 steps between the scans.
      EXPECT_NEAR(peaks[i].mz, expected[i].mz, 1e-9) << i;
      EXPECT_EQ(peaks[i].hasIntensity, expected[i].intensity >= 0) << i;
      if (expected[i].intensity >= 0) {
        EXPECT_DOUBLE_EQ(peaks[i].intensity, expected[i].intensity) << i;
      }
    }
  }

  fs::path dir;
};

// The order of the numbers does not matter: {4, 1} merges the same scans as {1, 4}. Default
// options, with no numbers, take every MS1 scan.
CPeakOptions Scans(std::vector<int64_t> scans) {
  CPeakOptions options;
  options.scans = std::move(scans);
  return options;
}

// Both ends are in minutes and belong to the window, as the case from 0.5 to 1 shows with scans at
// exactly those times.
CPeakOptions Window(double from, double to) {
  CPeakOptions options;
  options.rt = CRtWindow{from, to};
  return options;
}

TEST_F(PeakFiles, MergesTheChosenMs1ScansOfMzMLAndMzXML) {
  Write("run.mzML", LcMsRun(), TestSpectrumFormat::MzML);
  Write("run.mzXML", LcMsRun(), TestSpectrumFormat::MzXML);
  // An absolute tolerance in u instead of ppm. At 0.5 u the run still gives five peaks, because
  // its distinct ions lie several u apart.
  CPeakOptions wide;
  wide.mergeTolerance = 0.5;
  wide.mergePpm = false;
  struct Case {
    std::string name;
    CPeakOptions options;
    // MS1 scans merged. The MS/MS scan at 0.6 min lies inside the window 0.5-1 but is not counted,
    // so that case expects 2.
    size_t scans;
    // Intensities add up and m/z values are weighted by them. From 0.9 to 1.6 min scans 3 and 4
    // remain: (195.08775 × 300 + 195.0878 × 100) / 400 = 195.0877625 with intensity 400.
    std::vector<Expected> peaks;
  } cases[] = {
      {"every MS1 scan", {}, 3, {{195.08775, 500}, {203.05255, 100}, {350.1467, 20}, {500, 5}, {612.3, 7}}},
      {"scan 3", Scans({3}), 1, {{195.08775, 300}, {203.0525, 50}, {612.3, 7}}},
      {"scans 4 and 1", Scans({4, 1}), 2, {{195.08775, 200}, {203.0526, 50}, {350.1467, 20}, {500, 5}}},
      {"from 0.9 to 1.6 min", Window(0.9, 1.6), 2, {{195.0877625, 400}, {203.0525, 50}, {350.1467, 20}, {612.3, 7}}},
      {"the window's ends", Window(0.5, 1), 2, {{195.0877375, 400}, {203.05255, 100}, {500, 5}, {612.3, 7}}},
      {"within 0.5 u", wide, 3, {{195.08775, 500}, {203.05255, 100}, {350.1467, 20}, {500, 5}, {612.3, 7}}},
  };
  for (const std::string file : {"run.mzML", "run.mzXML"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(file + ": " + c.name);
      CPeakSource source;
      CPeakError error;
      ASSERT_TRUE(ReadPeakSource(Path(file), c.options, source, error)) << mstext::PeakErrorText(file, error);
      EXPECT_EQ(source.format, file.ends_with("mzML") ? PeakFormat::MzML : PeakFormat::MzXML);
      EXPECT_EQ(source.scans, c.scans);
      // Spectrum files leave no text to show; only the text formats fill this field.
      EXPECT_TRUE(source.text.empty());
      ExpectPeaks(source.peaks, c.peaks);
      // The same from the bytes, as a pipe gives them.
      CPeakSource fromBytes;
      ASSERT_TRUE(ReadPeakBytes(Bytes(file), c.options, fromBytes, error)) << mstext::PeakErrorText(file, error);
      ExpectPeaks(fromBytes.peaks, c.peaks);
    }
  }
  CPeakSource all;
  CPeakError error;
  ASSERT_TRUE(ReadPeakSource(Path("run.mzML"), {}, all, error));
  // Centroids are counted before merging, and those of the MS/MS scan are left out.
  EXPECT_EQ(all.centroids, 8u);
  EXPECT_EQ(mstext::MergedScansLine("run.mzML", all), "run.mzML: 3 MS1 scans, 8 centroids merged into 5 peaks");
}

// Each file carries one fault. The read must fail with the matching problem, name the scan where
// there is one to blame, and leave the caller's source alone.
TEST_F(PeakFiles, RefusesWhatIsNoCentroidedMs1SpectrumNamingTheFault) {
  Write("run.mzML", LcMsRun(), TestSpectrumFormat::MzML);
  Write("run.mzXML", LcMsRun(), TestSpectrumFormat::MzXML);
  const std::string mzML = Bytes("run.mzML");
  const std::string mzXML = Bytes("run.mzXML");
  // Half of the bytes still opens with the format's first element, so the file is recognized as
  // mzML or mzXML and then refused as damaged, not read as a text list.
  Put("cut.mzML", mzML.substr(0, mzML.size() / 2));
  Put("cut.mzXML", mzXML.substr(0, mzXML.size() / 2));
  // Only scan 2 is a profile, so reading every scan fails while choosing scan 1 alone succeeds at
  // the end of this test.
  Write("profile.mzML", {{1, 1, 0.5, false, {195.0877}, {1}}, {2, 1, 1.0, true, {195.0, 195.01, 195.02}, {1, 9, 1}}},
        TestSpectrumFormat::MzML);
  Write("profile.mzXML", {{7, 1, 1.0, true, {195.0, 195.01}, {1, 9}}}, TestSpectrumFormat::MzXML);
  Write("msms.mzML", {{1, 2, 0.5, false, {90}, {1}}}, TestSpectrumFormat::MzML);
  // The zero is an m/z here; in the next file the fault is an intensity that is not a number. Both
  // are refused as bad centroids, and the scan numbers 5 and 6 show that the message names the
  // right scan.
  Write("zero.mzML", {{5, 1, 0.5, false, {195.0877, 0}, {1, 1}}}, TestSpectrumFormat::MzML);
  Write("nan.mzML", {{6, 1, 0.5, false, {195.0877}, {std::nan("")}}}, TestSpectrumFormat::MzML);
  // An MS1 scan that exists but holds nothing: the problem is NoPeaks, not NoScan as for the file
  // with MS/MS only.
  Write("empty.mzML", {{1, 1, 0.5, false, {}, {}}}, TestSpectrumFormat::MzML);
  struct Case {
    std::string file;
    CPeakOptions options;
    PeakProblem problem;
    std::string message;  // the start of it, after the file's name
  } cases[] = {
      {"cut.mzML", {}, PeakProblem::SpectrumDamaged, ": not a readable mzML file ("},
      {"cut.mzXML", {}, PeakProblem::SpectrumDamaged, ": not a readable mzXML file ("},
      {"profile.mzML",
       {},
       PeakProblem::ProfileSpectrum,
       ": scan 2 is a profile spectrum: centroid it first (peak picking, in the instrument's software or a "
       "converter)"},
      {"profile.mzXML", {}, PeakProblem::ProfileSpectrum, ": scan 7 is a profile spectrum"},
      {"msms.mzML", {}, PeakProblem::NoScan, ": no MS1 scan"},
      {"run.mzML", Scans({2}), PeakProblem::NoScan, ": no MS1 scan numbered 2"},
      {"run.mzXML", Scans({9, 10}), PeakProblem::NoScan, ": no MS1 scan numbered 9, 10"},
      {"run.mzML", Window(5, 6), PeakProblem::NothingInWindow, ": nothing with a retention time within 5-6 min"},
      {"zero.mzML",
       {},
       PeakProblem::BadCentroid,
       ": scan 5 holds an m/z or intensity that is not a finite number, or an m/z not above zero"},
      {"nan.mzML", {}, PeakProblem::BadCentroid, ": scan 6 holds"},
      {"empty.mzML", {}, PeakProblem::NoPeaks, ": no centroids in the chosen MS1 scans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + c.message);
    CPeakSource source;
    // A value no read here would give, so that any write to the source on failure shows.
    source.scans = 99;
    CPeakError error;
    EXPECT_FALSE(ReadPeakSource(Path(c.file), c.options, source, error));
    EXPECT_EQ(error.problem, c.problem);
    // Line numbers belong to text formats; for spectra the message names the scan instead.
    EXPECT_EQ(error.line, 0u);
    const std::string message = mstext::PeakErrorText(c.file, error);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // cut files need that, as their message goes on with the reader's own detail in brackets.
    EXPECT_EQ(message.rfind(c.file + c.message, 0), 0u) << message;
    EXPECT_EQ(source.scans, 99u);  // untouched
  }
  // A profile scan that is not chosen does no harm.
  CPeakSource source;
  CPeakError error;
  ASSERT_TRUE(ReadPeakSource(Path("profile.mzML"), Scans({1}), source, error)) << mstext::PeakErrorText("", error);
  ExpectPeaks(source.peaks, {{195.0877, 1}});
}

TEST_F(PeakFiles, ScansWithoutIntensitiesOrRetentionTimes) {
  // The writer takes a retention time of -1 and an empty intensity list as absent. Without
  // intensities 195.0877 from both scans still merges into one peak.
  Write("bare.mzML", {{1, 1, -1, false, {195.0877, 203.0526}, {}}, {2, 1, 2.0, false, {195.0877}, {}}},
        TestSpectrumFormat::MzML);
  CPeakSource source;
  CPeakError error;
  ASSERT_TRUE(ReadPeakSource(Path("bare.mzML"), {}, source, error)) << mstext::PeakErrorText("", error);
  ExpectPeaks(source.peaks, {{195.0877, -1}, {203.0526, -1}});
  // A scan without a retention time lies in no window.
  ASSERT_TRUE(ReadPeakSource(Path("bare.mzML"), Window(0, 5), source, error)) << mstext::PeakErrorText("", error);
  // Scan 1 has no time and drops out without an error, because scan 2 at 2.0 min lies within 0-5.
  EXPECT_EQ(source.scans, 1u);
  ExpectPeaks(source.peaks, {{195.0877, -1}});
}

// Ids that name no scan number ("index=0", or no pairs at all as some
// converters write them): a scan is numbered by its place in the file.
TEST_F(PeakFiles, ScansWhoseIdsNameNoNumberAreNumberedByTheirPlace) {
  // The last field replaces the id the writer would form from the number. Places count from 1 and
  // include the MS/MS scan, so the second row is scan 2 and the third scan 3, while the fourth
  // takes 21 from its id.
  Write("ids.mzML",
        {{7, 2, 0.5, false, {90}, {1}, "index=0"},
         {8, 1, 1.0, false, {195.0877}, {1}, "S2"},
         {9, 1, 1.5, false, {203.0526}, {2}, "sample=1 period=1 cycle=3 experiment=1"},
         {10, 1, 2.0, false, {217.1}, {3}, "controllerType=0 controllerNumber=1 scan=21"}},
        TestSpectrumFormat::MzML);
  CPeakSource source;
  CPeakError error;
  ASSERT_TRUE(ReadPeakSource(Path("ids.mzML"), Scans({3}), source, error)) << mstext::PeakErrorText("", error);
  ExpectPeaks(source.peaks, {{203.0526, 2}});
  ASSERT_TRUE(ReadPeakSource(Path("ids.mzML"), Scans({2, 21}), source, error)) << mstext::PeakErrorText("", error);
  ExpectPeaks(source.peaks, {{195.0877, 1}, {217.1, 3}});
  // 9 was only the number handed to the writer. The file's id does not carry it, so nothing
  // answers to it.
  EXPECT_FALSE(ReadPeakSource(Path("ids.mzML"), Scans({9}), source, error));
  EXPECT_EQ(mstext::PeakErrorText("ids.mzML", error), "ids.mzML: no MS1 scan numbered 9");
}

// The content tells the format, whatever the name; text keeps its decoded form
// for showing; a pipe is read when a writer is there, and refused at once
// where nothing may wait.
TEST_F(PeakFiles, FormatsByContentAndPipes) {
  Write("spectrum.txt", LcMsRun(), TestSpectrumFormat::MzML);
  Put("list.mzML", "m/z\tintensity\n195.0877\t5\n");
  Put("peaks.mgf", "BEGIN IONS\nPEPMASS=195.0877 5\nEND IONS\n");
  Put("table.csv", "rt,mz,area\n1,195.0877,5\n");
  struct Case {
    std::string file;
    PeakFormat format;
    size_t peaks;
  } cases[] = {{"spectrum.txt", PeakFormat::MzML, 5},
               {"list.mzML", PeakFormat::List, 1},
               {"peaks.mgf", PeakFormat::Mgf, 1},
               {"table.csv", PeakFormat::Table, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CPeakSource source;
    CPeakError error;
    ASSERT_TRUE(ReadPeakSource(Path(c.file), {}, source, error)) << mstext::PeakErrorText(c.file, error);
    EXPECT_EQ(source.format, c.format);
    EXPECT_EQ(source.peaks.size(), c.peaks);
    // These text files are plain ASCII, so their decoded form equals their bytes.
    EXPECT_EQ(source.text, c.format == PeakFormat::MzML ? "" : Bytes(c.file));
  }

  for (const std::string& file : {std::string("list.mzML"), std::string("spectrum.txt")}) {
    SCOPED_TRACE(file);
    const std::string pipe = Path("pipe");
    // The second round uses the same name, and mkfifo fails where a file already exists.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Nothing writes: refused at once.
    CPeakOptions regularOnly;
    // Opening a pipe for reading normally waits for a writer. This option must refuse it before
    // that wait, or the test would hang here.
    regularOnly.source = ReadSource::RegularOnly;
    CPeakSource source;
    CPeakError error;
    EXPECT_FALSE(ReadPeakSource(pipe, regularOnly, source, error));
    EXPECT_EQ(error.problem, PeakProblem::CannotRead);
    EXPECT_EQ(error.fault.error, kNotRegularFile);
    // A writer: read as the bytes come.
    const std::string bytes = Bytes(file);
    // Opening a pipe for writing blocks until a reader opens it, and a write larger than the
    // pipe's buffer waits for the reader to drain it. The writer therefore needs a thread of its
    // own beside the read.
    std::thread writer([&] {
      const int fd = ::open(pipe.c_str(), O_WRONLY);
      if (fd >= 0) {
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
      }
    });
    // The result is kept and asserted only after the join: an ASSERT that returned with the thread
    // still joinable would end the whole program through std::terminate.
    const bool read = ReadPeakSource(pipe, {}, source, error);
    writer.join();
    ASSERT_TRUE(read) << mstext::PeakErrorText(pipe, error);
    EXPECT_EQ(source.peaks.size(), file == "list.mzML" ? 1u : 5u);
  }
}

}  // namespace
}  // namespace combicalc
