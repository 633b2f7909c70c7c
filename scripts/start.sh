#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the desktop program.
# Without a display it says how to start it and shows the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target combicalc

program=build/release/app/combicalc
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

cat <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the
desktop program cannot open a window. Start it on a machine with a display, or on
a virtual one and look at it through a screenshot:

    xvfb-run -s '-screen 0 1280x1024x24' $program

Meanwhile the command-line tool works on the same engine:

MSG
"$program" weigh CuSO4.5H2O 'Ca(OH)2' GlyAla CH3COOHGlyAlaNH3 C6H12O6
echo
# The report goes to a file first: piped into head, the program would die of
# SIGPIPE once head has its lines, and pipefail would turn that into a failure
# (a file read by head ends no writer).
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$program" run --template examples/peptide-templates.txt --block1 examples/peptide-amino-acids.txt \
  --block2 examples/peptide-amines.txt --start-template P1 --direction-template increase \
  --start-block1 1 --direction-block1 increase --start-block2 a --direction-block2 increase \
  --output "$report" 2>/dev/null
head -n 8 "$report" | iconv -f GBK -t UTF-8
