// The combination run on three list files, timed in process: preparation, the
// plain report alone, and both reports, each written to a sink that only counts
// the bytes (so that the figures are those of the run and the layout, not of a disk);
// the reports on one thread and on as many as the machine has.
//
//   run_bench TEMPLATE BLOCK1 BLOCK2 [repeats]
//
// Numbered (1 / A1 / 1, all counted up), symbol display, weight, 4 decimals,
// order template + block one + block two: the same library as
//   combicalc run ... --start-template 1 --start-block1 A1 --start-block2 1
//   --direction-* increase --symbols

#include <chrono>
#include <cstdio>
#include <string>

#include "benchsupport.h"
#include "model/headlessservices.h"
#include "run/combination.h"
#include "run/report.h"

namespace {

using namespace combicalc;

struct CountingSink : IReportSink {
  void Write(std::string_view bytes) override { size += bytes.size(); }
  size_t size = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [repeats]\n", argv[0]);
    return 1;
  }
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
  // Best wall time of: preparation; then, on one thread and on the default
  // threads, the plain report and both reports.
  double prepare = 1e9;
  double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}};
  size_t plainBytes = 0, htmlBytes = 0;
  int32_t rows = 0;
  const ReportWork works[2] = {ReportWork{1, 0}, ReportWork{}};
  for (int r = 0; r < repeats; ++r) {
    CCalcModel model;
    if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
    bench::CStderrServices services;

    auto t0 = std::chrono::steady_clock::now();
    const auto result = RunCombination(model, services);
    prepare = std::min(prepare, Seconds(t0));
    if (!result) return 2;
    rows = result->RowCount();

    for (int w = 0; w < 2; ++w) {
      CountingSink plain;
      t0 = std::chrono::steady_clock::now();
      WriteReport(*result, &plain, nullptr, nullptr, works[w]);
      best[w][0] = std::min(best[w][0], Seconds(t0));

      CountingSink plain2, html;
      t0 = std::chrono::steady_clock::now();
      WriteReport(*result, &plain2, &html, nullptr, works[w]);
      best[w][1] = std::min(best[w][1], Seconds(t0));
      plainBytes = plain.size;
      htmlBytes = html.size;
    }
  }
  std::printf("rows                      %d\n", rows);
  std::printf("prepare (checks, entries) %.4f s\n", prepare);
  for (int w = 0; w < 2; ++w) {
    const char* threads = w == 0 ? "one thread" : "threads   ";
    std::printf("plain report, %s %.3f s  %.2f M rows/s  %zu bytes\n", threads, best[w][0], rows / best[w][0] / 1e6,
                plainBytes);
    std::printf("both reports, %s %.3f s  %.2f M rows/s  %zu + %zu bytes\n", threads, best[w][1],
                rows / best[w][1] / 1e6, plainBytes, htmlBytes);
  }
  return 0;
}
