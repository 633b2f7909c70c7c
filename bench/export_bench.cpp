// Times the spreadsheet tables of the largest library, 99 x 99 x 99 = 970,299
// rows, written to a file: one format per process, so that the peak memory is
// that format's.
//
//   export_bench TEMPLATE BLOCK1 BLOCK2 csv|tsv|xlsx [--folder DIR] [--keep]
//
// Numbered (1 / A1 / 1, all counted up), symbol display, weight, 4 decimals,
// order template + block one + block two, as run_bench. The file goes to DIR
// (default: the temporary folder) and is removed afterwards unless --keep; the
// time includes writing it to that disk.

#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "model/headlessservices.h"
#include "run/combination.h"
#include "run/histogram.h"
#include "run/tablewriter.h"

namespace {

using namespace combicalc;

// The processor time of the process, which a machine shared with other work
// does not stretch as it stretches the wall-clock time.
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 csv|tsv|xlsx [--folder DIR] [--keep]\n", argv[0]);
    return 1;
  }
  const std::string format = argv[4];
  std::string folder = std::filesystem::temp_directory_path().string();
  bool keep = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
    if (std::strcmp(argv[i], "--keep") == 0) keep = true;
  }
  const std::string path = folder + "/export_bench." + format;
  const std::optional<TableFormat> table = TableFormatOfName(path);
  if (!table) {
    std::fprintf(stderr, "%s: not csv, tsv or xlsx\n", format.c_str());
    return 1;
  }

  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const auto result = RunCombination(model, services);
  if (!result) return 2;
  const double before = bench::StatusMegabytes("VmHWM:");

  auto start = bench::Clock::now();
  const double cpuStart = CpuMilliseconds();
  CFileFault fault;
  const bool written = WriteTableFile(*result, *table, path, fault);
  const double ms = bench::MillisecondsSince(start);
  const double cpuMs = CpuMilliseconds() - cpuStart;
  if (!written) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.Reason().c_str());
    return 1;
  }
  std::printf("rows                         %d\n", result->RowCount());
  std::printf("%-4s written                 %8.1f ms wall, %.1f ms processor  %.1f MB  (%s)\n", format.c_str(), ms,
              cpuMs, static_cast<double>(std::filesystem::file_size(path)) / 1e6, path.c_str());
  std::printf("peak RSS before / after      %8.1f / %.1f MB\n", before, bench::StatusMegabytes("VmHWM:"));

  start = bench::Clock::now();
  const CHistogram histogram = MakeHistogram(*result);
  std::printf("histogram (%zu bins of %g)   %8.1f ms\n", histogram.counts.size(), histogram.binWidth,
              bench::MillisecondsSince(start));
  if (!keep) std::filesystem::remove(path);
  return 0;
}
