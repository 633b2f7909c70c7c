// The combination run on three list files, timed in process: preparation, the
// plain report alone, and both reports, each written to a sink that only counts
// the bytes (so that the figures are those of the run and the layout, not of a disk).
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
  double best[3] = {1e9, 1e9, 1e9};
  size_t plainBytes = 0, htmlBytes = 0;
  int32_t rows = 0;
  for (int r = 0; r < repeats; ++r) {
    CCalcModel model;
    if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
    bench::CStderrServices services;

    auto t0 = std::chrono::steady_clock::now();
    const auto result = RunCombination(model, services);
    best[0] = std::min(best[0], Seconds(t0));
    if (!result) return 2;
    rows = result->RowCount();

    CountingSink plain;
    t0 = std::chrono::steady_clock::now();
    WriteReport(*result, &plain, nullptr);
    best[1] = std::min(best[1], Seconds(t0));

    CountingSink plain2, html;
    t0 = std::chrono::steady_clock::now();
    WriteReport(*result, &plain2, &html);
    best[2] = std::min(best[2], Seconds(t0));
    plainBytes = plain.size;
    htmlBytes = html.size;
  }
  std::printf("rows                      %d\n", rows);
  std::printf("prepare (checks, entries) %.4f s\n", best[0]);
  std::printf("plain report              %.3f s  %.2f M rows/s  %zu bytes\n", best[1], rows / best[1] / 1e6,
              plainBytes);
  std::printf("both reports              %.3f s  %.2f M rows/s  %zu + %zu bytes\n", best[2], rows / best[2] / 1e6,
              plainBytes, htmlBytes);
  return 0;
}
