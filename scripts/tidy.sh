#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the layers without Qt (io,
# chem, model, run, cli and whatever else builds with the desktop layer off).
# Fails on any finding.
#
#   TIDY_BUILD_DIR  the build tree that holds compile_commands.json (default: build/tidy)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TIDY_BUILD_DIR:-build/tidy}
cmake -S . -B "$build" -G Ninja -DCOMBICALC_GUI=OFF -DCOMBICALC_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated sources must exist before clang-tidy reads the files that include them.
cmake --build "$build" -j "$(nproc)" >/dev/null

mapfile -t sources < <(git ls-files 'io/*.cpp' 'chem/*.cpp' 'model/*.cpp' 'run/*.cpp' 'cli/*.cpp' 'view/*.cpp' 'ms/*.cpp')
failed=0
for source in "${sources[@]}"; do
  clang-tidy -p "$build" --quiet "$source" 2>/dev/null || failed=1
done
[ "$failed" -eq 0 ] || { echo "clang-tidy found problems"; exit 1; }
echo "clang-tidy: ${#sources[@]} files clean"
