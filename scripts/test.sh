#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build, the
# build without the desktop layer, clang-tidy, the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets, the package.
# clang-tidy reads the compile commands of the first two builds rather than
# making a build of its own. The time of each phase is shown at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
phase_start=$SECONDS
phase_name="install"
# Ends the phase under way and starts the next one.
phase() {
  phases+=("$(printf '%5ds  %s' $((SECONDS - phase_start)) "$phase_name")")
  phase_start=$SECONDS
  phase_name=$1
  echo "== $1"
}

bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

phase "release build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMBICALC_WERROR=ON -DCOMBICALC_BENCH=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build/release -j "$jobs"
phase "release tests"
ctest --test-dir build/release --output-on-failure -j "$jobs"

phase "scripts/start.sh without a display: the command-line tool's demonstration"
start_log=$(mktemp)
if ! env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/start.sh >"$start_log" 2>&1 ||
  ! grep -q 'P1+1+a—>P11a' "$start_log"; then
  cat "$start_log"
  echo "scripts/start.sh failed or did not show the report" >&2
  exit 1
fi
rm -f "$start_log"

phase "build without the desktop layer (the core and the command-line tool alone)"
cmake -S . -B build/nogui -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMBICALC_GUI=OFF -DCOMBICALC_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build/nogui -j "$jobs"
ctest --test-dir build/nogui --output-on-failure -j "$jobs"

phase "clang-tidy over every layer, and the layout of .clang-format"
TIDY_BUILD_DIR=build/nogui TIDY_GUI_BUILD_DIR=build/release bash scripts/tidy.sh
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

phase "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOMBICALC_SANITIZE=ON -DCOMBICALC_WERROR=ON
cmake --build build/sanitize -j "$jobs"
phase "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

phase "fuzz targets (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)"
FUZZ_JOBS="$jobs" bash scripts/fuzz.sh

phase "Debian package: build, install, check, remove"
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/test-package.sh build/release
else
  echo "not root: the package is built but not installed"
  (cd build/release && cpack -G DEB)
fi

phase "done"
printf '%s\n' "${phases[@]}"
echo "== all tests passed"
