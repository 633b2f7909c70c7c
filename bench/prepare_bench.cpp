// Preparing one list entry: normalise, expand, weigh.
#include <benchmark/benchmark.h>

#include <string>

#include "chem/chem.h"
#include "io/gbk.h"

namespace {

void PrepareEntry(benchmark::State& state, const char* expression) {
  for (auto _ : state) {
    // Copied inside the loop so that each iteration starts from the raw expression; the copy
    // counts towards the measured time.
    std::string text = expression;
    // DoNotOptimize keeps the compiler from dropping a call whose result is unused.
    benchmark::DoNotOptimize(combicalc::NormalizeExpression(text));
    auto symbolForm = combicalc::ExpandSymbols(text);
    benchmark::DoNotOptimize(symbolForm);
    std::string bad;
    benchmark::DoNotOptimize(combicalc::WeighFormula(text, combicalc::ResultQuantity::Weight, bad));
  }
}

// The second argument becomes the name suffix, as in PrepareEntry/peptide_with_ends.
BENCHMARK_CAPTURE(PrepareEntry, peptide_with_ends, "CH3COOHGlyAlaNH3");
BENCHMARK_CAPTURE(PrepareEntry, hydrate, "CuSO4.5H2O");
BENCHMARK_CAPTURE(PrepareEntry, bracket_group, "Ca(OH)2");
BENCHMARK_CAPTURE(PrepareEntry, sugar, "C6H12O6");

}  // namespace

BENCHMARK_MAIN();
