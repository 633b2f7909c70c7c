#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every layer: the layers
# without Qt (io, chem, model, run, cli, view, ms) from the compile commands of
# a build without the desktop layer, the desktop layer and main() (ui, app)
# from those of a build with it. Fails on any finding. The files are checked
# side by side, one per processor.
#
#   TIDY_BUILD_DIR      a build tree without the desktop layer (default: build/tidy);
#                       configured and built here unless it holds compile_commands.json
#   TIDY_GUI_BUILD_DIR  a build tree with it (default: build/release); given compile
#                       commands here and built (its generated Qt sources are needed)
#                       unless it holds compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TIDY_BUILD_DIR:-build/tidy}
gui=${TIDY_GUI_BUILD_DIR:-build/release}
jobs=$(nproc)

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCOMBICALC_GUI=OFF -DCOMBICALC_TESTS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  # Generated sources must exist before clang-tidy reads the files that include them.
  cmake --build "$build" -j "$jobs" >/dev/null
fi
if [ ! -f "$gui/compile_commands.json" ]; then
  cmake -S . -B "$gui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake --build "$gui" -j "$jobs" --target combicalc >/dev/null
fi

# The compile commands are g++'s: its own warning options mean nothing to clang.
tidy=(clang-tidy --quiet --extra-arg=-Wno-unknown-warning-option)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
git ls-files 'io/*.cpp' 'chem/*.cpp' 'model/*.cpp' 'run/*.cpp' 'cli/*.cpp' 'view/*.cpp' 'ms/*.cpp' |
  xargs -P "$jobs" -n 1 "${tidy[@]}" -p "$build" >>"$log" 2>/dev/null || failed=1
git ls-files 'ui/*.cpp' 'app/*.cpp' |
  xargs -P "$jobs" -n 1 "${tidy[@]}" -p "$gui" \
    --header-filter='^.*/(io|chem|model|run|cli|view|ms|ui|app)/.*\.h$' >>"$log" 2>/dev/null || failed=1
if [ "$failed" -ne 0 ]; then
  cat "$log"
  echo "clang-tidy found problems"
  exit 1
fi
echo "clang-tidy: $(git ls-files 'io/*.cpp' 'chem/*.cpp' 'model/*.cpp' 'run/*.cpp' 'cli/*.cpp' 'view/*.cpp' 'ms/*.cpp' 'ui/*.cpp' 'app/*.cpp' | wc -l) files clean"
