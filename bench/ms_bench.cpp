// The mass-spectrum features on three list files, timed in process: building
// the mass index after a run, matching a peak list, the isobar summary and
// groups, writing the isobar table, and reading a peak list of a million lines.
//
//   ms_bench TEMPLATE BLOCK1 BLOCK2 [repeats]
//
// The library is that of run_bench (numbered 1 / A1 / 1, symbols, template +
// block one + block two). The peak list has 10,000 peaks: half of them the
// [M+H]+ of every 194th indexed product with 2 ppm of error, half spread evenly
// over the same m/z range; they are matched with [M+H]+, [M+Na]+ and [M+K]+
// at 5 ppm.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "benchsupport.h"
#include "model/headlessservices.h"
#include "ms/isotopepattern.h"
#include "ms/massindex.h"
#include "ms/matchtable.h"
#include "run/combination.h"

namespace {

using namespace combicalc;

// Processor time of this thread: on a shared machine it varies far less than
// the wall clock, which counts the time other processes hold the core.
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
};

class CTimer {
 public:
  explicit CTimer(Timing& best) : m_best(best), m_wall(bench::Clock::now()), m_cpu(CpuMilliseconds()) {}
  ~CTimer() {
    m_best.wall = std::min(m_best.wall, bench::MillisecondsSince(m_wall));
    m_best.cpu = std::min(m_best.cpu, CpuMilliseconds() - m_cpu);
  }

 private:
  Timing& m_best;
  bench::Clock::time_point m_wall;
  double m_cpu;
};

// Counts what a table writer hands it and keeps none of it.
struct CCountingSink : IReportSink {
  size_t bytes = 0;
  void Write(std::string_view text) override { bytes += text.size(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [repeats]\n", argv[0]);
    return 1;
  }
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const auto result = RunCombination(model, services);
  if (!result) return 2;

  Timing build, match, isobars, isobarTable, read, pattern;
  size_t isobarTableBytes = 0;
  size_t indexBytes = 0, products = 0, matches = 0, unmatched = 0, peaksRead = 0, isotopeLabels = 0, peaksMatched = 0,
         patternPeaks = 0;
  CIsobarSummary summary;
  const std::vector<const CIon*> ions = {FindIon("[M+H]+"), FindIon("[M+Na]+"), FindIon("[M+K]+")};
  const CIon& protonated = *ions[0];

  // A million-line peak list as spectrum programs export it.
  const std::string peakFile =
      (std::filesystem::temp_directory_path() / ("combicalc-ms-bench-" + std::to_string(::getpid()) + ".txt")).string();
  {
    std::string text = "m/z\tintensity\n";
    for (int i = 0; i < 1000000; ++i) {
      text += FormatFixed(100.0 + i * 0.0013, 6) + '\t' + std::to_string(1000 + i % 5000) + '\n';
    }
    std::string reason;
    if (!WriteFileSafely(peakFile, text, reason)) {
      std::fprintf(stderr, "%s: %s\n", peakFile.c_str(), reason.c_str());
      return 1;
    }
  }

  for (int r = 0; r < repeats; ++r) {
    std::optional<CLibraryMasses> library;
    std::optional<CMassIndex> index;
    {
      CTimer timer(build);
      library.emplace(*result);
      index.emplace(*library);
    }
    indexBytes = index->Bytes();
    products = index->Size();

    std::vector<CPeak> peaks;
    const double low = protonated.Mz(index->MassAt(0)), high = protonated.Mz(index->MassAt(index->Size() - 1));
    for (size_t i = 0; i < 5000; ++i) {
      const double mz = protonated.Mz(index->MassAt((i * 194) % index->Size())) * (1 + 2e-6);
      peaks.push_back(CPeak{mz, 100, true, peaks.size() + 1});
      peaks.push_back(CPeak{low + (high - low) * static_cast<double>(i) / 5000.0, 10, true, peaks.size() + 1});
    }
    // Half the peaks carry their M+1 and M+2 as the pattern predicts.
    {
      CIsotopeCalculator calculator;
      const size_t chosen = peaks.size();
      for (size_t i = 0; i < chosen; i += 2) {
        const int32_t row = index->RowAt((i / 2 * 194) % index->Size());
        for (const CIsotopePeak& isotope : calculator.Pattern(library->Counts(row), protonated, 1e-4, 2)) {
          if (isotope.shift == 0 || i % 4 != 0) continue;
          peaks.push_back(CPeak{isotope.mz * (1 + 2e-6), 100 * isotope.relative, true, peaks.size() + 1});
        }
      }
      peaks.resize(std::min<size_t>(peaks.size(), 10000));
    }
    CMatchReport report;
    {
      CTimer timer(match);
      report = MatchPeakList(*index, peaks, ions, CTolerance{5, true}, false);
    }
    matches = report.matches.size();
    unmatched = report.unmatched.size();
    isotopeLabels = static_cast<size_t>(std::count_if(report.isotopes.begin(), report.isotopes.end(),
                                                      [](const CIsotopeLabel& l) { return l.shift != 0; }));
    peaksMatched = peaks.size();

    {
      CTimer timer(pattern);
      CIsotopeCalculator calculator;
      patternPeaks = 0;
      for (int32_t row = 1; row <= library->RowCount(); ++row) {
        if (!library->Mass(row)) continue;
        patternPeaks += calculator.Pattern(library->Counts(row), protonated).size();
      }
    }

    {
      std::optional<CIsobars> found;
      {
        CTimer timer(isobars);
        found.emplace(FindIsobars(*index, protonated, CTolerance{5, true}));
      }
      summary = found->summary;
      CCountingSink sink;
      {
        CTimer timer(isobarTable);
        WriteIsobarTable(*index, *found, protonated, MatchTableFormat::Tsv, sink);
      }
      isobarTableBytes = sink.bytes;
    }

    std::vector<CPeak> list;
    CPeakError error;
    {
      CTimer timer(read);
      if (!ReadPeakFile(peakFile, list, error)) return 3;
    }
    peaksRead = list.size();
  }
  std::filesystem::remove(peakFile);

  std::printf("rows                         %d\n", result->RowCount());
  std::printf("best of %d, wall / processor time of the thread\n", repeats);
  std::printf("index build                  %6.1f / %6.1f ms  (%zu products, %.1f bytes per product)\n", build.wall,
              build.cpu, products, static_cast<double>(indexBytes) / static_cast<double>(products));
  std::printf(
      "match %zu peaks x 3 ions  %6.1f / %6.1f ms  (isotope-aware: %zu matches, %zu isotope labels, %zu peaks"
      " unmatched)\n",
      peaksMatched, match.wall, match.cpu, matches, isotopeLabels, unmatched);
  std::printf("pattern of every product     %6.1f / %6.1f ms  (%zu peaks)\n", pattern.wall, pattern.cpu, patternPeaks);
  std::printf(
      "isobars at 5 ppm             %6.1f / %6.1f ms  (%lld formulas, %lld apart, %lld products share %lld;"
      " widest span %.2f ppm)\n",
      isobars.wall, isobars.cpu, static_cast<long long>(summary.distinctFormulas),
      static_cast<long long>(summary.apart), static_cast<long long>(summary.sharingFormula),
      static_cast<long long>(summary.isomerGroups), summary.largestSpan);
  std::printf("isobar table (TSV)            %6.1f / %6.1f ms  (%zu bytes)\n", isobarTable.wall, isobarTable.cpu,
              isobarTableBytes);
  std::printf("read 1,000,000-line peaks    %6.1f / %6.1f ms  (%zu peaks)\n", read.wall, read.cpu, peaksRead);
  std::printf("peak memory                  %.0f MB\n", bench::StatusMegabytes("VmHWM:"));
  return 0;
}
