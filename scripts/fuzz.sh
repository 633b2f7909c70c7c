#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time on a copy of its seed corpus, one after the
# other. Fails on any finding: a crash, a sanitizer report, a broken check, a
# leak, a timeout or running out of memory.
#
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_TARGETS   the targets to run (default: all of them)
#   FUZZ_JOBS      build jobs (default: the number of processors)
#   FUZZ_BUILD_DIR the clang build tree (default: build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"fuzz_expression fuzz_listfile fuzz_run fuzz_stepcode fuzz_peaks fuzz_ms"}
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD_DIR:-build/fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOMBICALC_FUZZ=ON -DCOMBICALC_GUI=OFF -DCOMBICALC_TESTS=OFF
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in $targets; do
  name=${target#fuzz_}
  echo "== fuzzing $name for ${seconds}s"
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  # A finding is written to findings/ and ends the run with a non-zero status.
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/$name/findings/" \
      "$work/$name/corpus" >"$work/$name/log" 2>&1; then
    tail -n 60 "$work/$name/log"
    mkdir -p build/fuzz-findings
    cp -r "$work/$name/findings" "build/fuzz-findings/$name"
    echo "fuzz: $name found a fault; the input is in build/fuzz-findings/$name/" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$name/log" || true
done
echo "== fuzzing passed"
