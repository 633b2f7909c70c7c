// An LC-MS run of 1,000 centroided MS1 scans × 5,000 centroids, read, merged
// and matched against the library of three list files, timed in process.
//
//   mzml_bench TEMPLATE BLOCK1 BLOCK2 [MZML [repeats]]
//
// The run is written by the mzML library's own writer to MZML (kept, and read
// as it is when it exists already) or to a temporary file (removed). It holds
// 50,000 ions, each eluting over 100 consecutive scans with up to 1 ppm of
// scatter from scan to scan: half of them the [M+H]+ of every 20th indexed
// product of the library (numbered 1 / A1 / 1 as in run_bench), half spread
// over the same m/z range. Timed: reading and merging every MS1 scan at 5 ppm,
// the same for the scans of one minute (--rt), and matching the merged peaks
// with [M+H]+, [M+Na]+ and [M+K]+ at 5 ppm.

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "benchsupport.h"
#include "ms/massindex.h"
#include "ms/matchtable.h"
#include "ms/peaks.h"
#include "ms/texts.h"
#include "run/combination.h"
#include "tests/support/spectrumwriter.h"

namespace {

using namespace combicalc;

constexpr int kScans = 1000;
constexpr int kPerScan = 5000;
constexpr int kElution = 100;  // scans per ion
constexpr int kIons = kScans * kPerScan / kElution;

// Processor time of the process: on a shared machine it varies far less than
// the wall clock, which counts the time other processes hold the core.
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best wall and processor times of a step.
struct Timing {
  double wall = 1e12;
  double cpu = 1e12;
};

class CTimer {
 public:
  explicit CTimer(Timing& best) : m_best(best), m_wall(bench::Clock::now()), m_cpu(CpuMilliseconds()) {}
  ~CTimer() {
    m_best.wall = std::min(m_best.wall, bench::MillisecondsSince(m_wall));
    m_best.cpu = std::min(m_best.cpu, CpuMilliseconds() - m_cpu);
  }
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

 private:
  Timing& m_best;
  bench::Clock::time_point m_wall;
  double m_cpu;
};

// A fixed sequence of numbers in [0, 1), the same on every machine.
double Uniform(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

bool WriteRun(const std::string& path, const CMassIndex& index) {
  const CIon& protonated = *FindIon("[M+H]+");
  const double low = protonated.Mz(index.MassAt(0));
  const double high = protonated.Mz(index.MassAt(index.Size() - 1));
  std::vector<double> ions(kIons);
  uint64_t state = 12345;
  for (int i = 0; i < kIons; ++i) {
    ions[i] = i % 2 == 0 ? protonated.Mz(index.MassAt((static_cast<size_t>(i / 2) * 20) % index.Size()))
                         : low + (high - low) * Uniform(state);
  }
  // Ion i elutes from scan (i * kScans / kIons) on for kElution scans, wrapping round.
  std::vector<test::CTestScan> scans(kScans);
  for (int s = 0; s < kScans; ++s) {
    scans[s].number = s + 1;
    scans[s].rtMinutes = 0.01 * s;
    scans[s].mz.reserve(kPerScan);
    scans[s].intensity.reserve(kPerScan);
  }
  for (int i = 0; i < kIons; ++i) {
    const int first = static_cast<int>(static_cast<int64_t>(i) * kScans / kIons);
    for (int k = 0; k < kElution; ++k) {
      test::CTestScan& scan = scans[(first + k) % kScans];
      scan.mz.push_back(ions[i] * (1 + (Uniform(state) - 0.5) * 2e-6));
      scan.intensity.push_back(std::round(1000 * std::exp(-std::pow((k - kElution / 2) / 20.0, 2))));
    }
  }
  std::string error;
  if (!test::WriteTestSpectrumFile(path, scans, test::TestSpectrumFormat::MzML, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [MZML [repeats]]\n", argv[0]);
    return 1;
  }
  const bool keep = argc > 4;
  const std::string path =
      keep ? argv[4]
           : (std::filesystem::temp_directory_path() / ("combicalc-mzml-bench-" + std::to_string(::getpid()) + ".mzML"))
                 .string();
  const int repeats = argc > 5 ? std::atoi(argv[5]) : 3;
  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const auto result = RunCombination(model, services);
  if (!result) return 2;
  const CLibraryMasses library(*result);
  const CMassIndex index(library);

  if (!std::filesystem::exists(path)) {
    const auto start = bench::Clock::now();
    if (!WriteRun(path, index)) return 3;
    std::printf("written %s: %.0f MB in %.1f s\n", path.c_str(),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, bench::MillisecondsSince(start) / 1e3);
  }
  const double before = bench::StatusMegabytes("VmHWM:");

  const std::vector<const CIon*> ions = {FindIon("[M+H]+"), FindIon("[M+Na]+"), FindIon("[M+K]+")};
  Timing readAll, readMinute, match;
  CPeakSource all, minute;
  size_t matches = 0, unmatched = 0;
  for (int r = 0; r < repeats; ++r) {
    CPeakError error;
    {
      CTimer timer(readAll);
      if (!ReadPeakSource(path, {}, all, error)) {
        std::fprintf(stderr, "%s\n", mstext::PeakErrorText(path, error).c_str());
        return 4;
      }
    }
    CPeakOptions oneMinute;
    oneMinute.rt = CRtWindow{4, 5};
    {
      CTimer timer(readMinute);
      if (!ReadPeakSource(path, oneMinute, minute, error)) return 4;
    }
    CTimer timer(match);
    const CMatchReport report = MatchPeakList(index, all.peaks, ions, CTolerance{5, true}, false);
    matches = report.matches.size();
    unmatched = report.unmatched.size();
  }
  if (!keep) std::filesystem::remove(path);

  std::printf("rows                               %d\n", result->RowCount());
  std::printf("best of %d, wall / processor time\n", repeats);
  std::printf("read + merge every MS1 scan        %6.0f / %6.0f ms  (%zu scans, %zu centroids, %zu peaks)\n",
              readAll.wall, readAll.cpu, all.scans, all.centroids, all.peaks.size());
  std::printf("read + merge the scans of 4-5 min  %6.0f / %6.0f ms  (%zu scans, %zu peaks)\n", readMinute.wall,
              readMinute.cpu, minute.scans, minute.peaks.size());
  std::printf("match the merged peaks x 3 ions    %6.0f / %6.0f ms  (%zu matches, %zu peaks unmatched)\n", match.wall,
              match.cpu, matches, unmatched);
  std::printf("peak memory                        %.0f MB (%.0f MB before reading)\n", bench::StatusMegabytes("VmHWM:"),
              before);
  return 0;
}
