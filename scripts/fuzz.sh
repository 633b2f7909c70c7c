#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them. Fails on any finding: a crash, a sanitizer report, a broken
# check, a leak, a timeout or running out of memory.
#
#   bash scripts/fuzz.sh           each target for FUZZ_SECONDS (default 60) on a
#                                  copy of its corpus in fuzz/corpus/ (what CI runs)
#   bash scripts/fuzz.sh --long    each target for FUZZ_SECONDS (default 3600), one
#                                  after the other, on a corpus kept in
#                                  FUZZ_CORPUS_DIR (default ~/.cache/combicalc-fuzz):
#                                  run it again and it goes on from where it stopped;
#                                  then (the target randomargs) the random command
#                                  lines of tests/cli/randomargs_test.cpp under the
#                                  sanitizers, a new seed each round, for as long
#   bash scripts/fuzz.sh --merge   minimises fuzz/corpus/ with what the long mode
#                                  found (libFuzzer's -merge=1): the inputs that
#                                  reach new coverage, the others left out
#
#   FUZZ_SECONDS    time per target
#   FUZZ_TARGETS    the targets to run (default: all of them; randomargs in
#                   the long mode only), for example "fuzz_ms fuzz_run" in one
#                   shell and "randomargs" in another
#   FUZZ_JOBS       build jobs (default: the number of processors)
#   FUZZ_BUILD_DIR  the clang build tree (default: build/fuzz)
#   FUZZ_CORPUS_DIR the long mode's corpus and findings
#   FUZZ_CLI_BUILD_DIR the long mode's sanitizer build of the command-line tests
#                   (default: build/sanitize-cli; an existing tree is used as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-ci}
case "$mode" in
  ci | --long | --merge) ;;
  *)
    echo "usage: bash scripts/fuzz.sh [--long | --merge]" >&2
    exit 1
    ;;
esac
if [ "$mode" = --long ]; then seconds=${FUZZ_SECONDS:-3600}; else seconds=${FUZZ_SECONDS:-60}; fi
all="fuzz_expression fuzz_listfile fuzz_run fuzz_stepcode fuzz_peaks fuzz_ms"
[ "$mode" = --long ] && all="$all randomargs"
targets=${FUZZ_TARGETS:-$all}
# The libFuzzer targets among them; randomargs is a test of the sanitizer build.
fuzzers=""
randomargs=no
for target in $targets; do
  case "$target" in
    randomargs) randomargs=yes ;;
    fuzz_*) fuzzers="$fuzzers $target" ;;
    *)
      echo "fuzz: no target $target (there are: $all)" >&2
      exit 1
      ;;
  esac
done
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD_DIR:-build/fuzz}
kept=${FUZZ_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/combicalc-fuzz}

# The longest input worth trying: past it a target only repeats itself
# (a code of 7 bytes), or the work grows with no new behaviour to reach. The
# peak lists go past the longest line they take (4096 bytes).
max_len() {
  case "$1" in
    fuzz_stepcode) echo 8 ;;
    fuzz_expression) echo 512 ;;
    fuzz_peaks) echo 4400 ;;
    *) echo 1024 ;;
  esac
}

if [ -n "$fuzzers" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCOMBICALC_FUZZ=ON -DCOMBICALC_GUI=OFF -DCOMBICALC_TESTS=OFF
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $fuzzers
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "$mode" = --merge ]; then
  for target in $fuzzers; do
    name=${target#fuzz_}
    merged=$(mktemp -d)
    sources=(fuzz/corpus/"$name")
    [ -d "$kept/$name/corpus" ] && sources+=("$kept/$name/corpus")
    "$build/fuzz/$target" -merge=1 -max_len="$(max_len "$target")" "$merged" "${sources[@]}" >"$merged.log" 2>&1 ||
      { tail -n 30 "$merged.log"; exit 1; }
    rm -f fuzz/corpus/"$name"/*
    cp "$merged"/* fuzz/corpus/"$name"/
    echo "$name: $(find fuzz/corpus/"$name" -type f | wc -l) inputs"
    rm -rf "$merged" "$merged.log"
  done
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in $fuzzers; do
  name=${target#fuzz_}
  if [ "$mode" = --long ]; then
    corpus="$kept/$name/corpus"
    findings="$kept/$name/findings"
    mkdir -p "$corpus" "$findings"
    # The repository's corpus joins the kept one; what the kept one found stays.
    cp -n fuzz/corpus/"$name"/* "$corpus/"
  else
    corpus="$work/$name/corpus"
    findings="$work/$name/findings"
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$name"/* "$corpus/"
  fi
  log="$work/$name.log"
  echo "== fuzzing $name for ${seconds}s"
  # A finding is written to findings/ and ends the run with a non-zero status.
  # Inputs are picked for mutation by how fast they run as well as by the rare
  # coverage they reach: the few entries that expand to a megabyte take
  # hundreds of times as long as the rest, and picked as often as the rest
  # they took most of each minute. Every input run is still checked in full.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -entropic_scale_per_exec_time=1 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    if [ "$mode" = --long ]; then
      echo "fuzz: $name found a fault; the input is in $findings/" >&2
    else
      mkdir -p build/fuzz-findings
      cp -r "$findings" "build/fuzz-findings/$name"
      echo "fuzz: $name found a fault; the input is in build/fuzz-findings/$name/" >&2
    fi
    exit 1
  fi
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log" || true
done
if [ "$randomargs" = yes ]; then
  cli=${FUZZ_CLI_BUILD_DIR:-build/sanitize-cli}
  [ -f "$cli/CMakeCache.txt" ] || cmake -S . -B "$cli" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCOMBICALC_SANITIZE=ON -DCOMBICALC_GUI=OFF >/dev/null
  cmake --build "$cli" -j "$jobs" >/dev/null
  echo "== random command lines for ${seconds}s"
  seed=$(date +%s)
  rounds=0
  end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    seed=$((seed + 1))
    if ! COMBICALC_RANDOM_ARGS_SEED=$seed COMBICALC_RANDOM_ARGS_CASES=5000 \
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      "$cli/tests/cli/cli_tests" --gtest_filter='RandomArgs.*' >"$work/randomargs.log" 2>&1; then
      tail -n 60 "$work/randomargs.log"
      echo "fuzz: the random command lines of seed $seed found a fault" \
        "(COMBICALC_RANDOM_ARGS_SEED=$seed COMBICALC_RANDOM_ARGS_CASES=5000 repeats it)" >&2
      exit 1
    fi
    rounds=$((rounds + 1))
  done
  echo "random command lines: $rounds rounds of 5000, no finding"
fi
echo "== fuzzing passed"
