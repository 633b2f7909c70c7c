#!/usr/bin/env bash
# The reports of the largest library against the bare C yardstick, timed in
# turn so that a drift of the machine's speed touches both alike:
#
#   bash bench/report_ratio.sh BUILD/app/combicalc [RUNS] [LISTS_DIR]
#
# Each run writes report.txt, then report.html, then runs the yardstick; a
# report's ratio is its wall time over the yardstick's d1_s of the same run.
# Prints every run's figures and the median ratio of each report.
set -euo pipefail
program=$(realpath "$1")
runs=${2:-5}
lists=$(realpath "${3:-$(dirname "$0")/../../../shared/bench}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/floor" "$lists/floor.c" -lm

report() {
  "$program" run --template "$lists/T.txt" --block1 "$lists/B1.txt" --block2 "$lists/B2.txt" --order T+B1+B2 \
    --start-template 1 --start-block1 A1 --start-block2 1 \
    --direction-template increase --direction-block1 increase --direction-block2 increase \
    --symbols --output "$1" 2>/dev/null
}
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  echo "$EPOCHREALTIME - $start" | bc -l
}

report "$work/warm.txt"
txt=() html=()
for ((i = 1; i <= runs; i++)); do
  t=$(seconds report "$work/report.txt")
  h=$(seconds report "$work/report.html")
  d1=$("$work/floor" "$lists" "$work" d | sed 's/.*"d1_s": \([0-9.]*\).*/\1/')
  rt=$(echo "$t / $d1" | bc -l)
  rh=$(echo "$h / $d1" | bc -l)
  printf 'run %d: txt %.3f s  html %.3f s  yardstick d1 %.3f s  ratios %.3f %.3f\n' "$i" "$t" "$h" "$d1" "$rt" "$rh"
  txt+=("$rt") html+=("$rh")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
printf 'median ratio: report.txt %.3f  report.html %.3f  (bytes: %s, %s)\n' "$(median "${txt[@]}")" \
  "$(median "${html[@]}")" "$(stat -c %s "$work/report.txt")" "$(stat -c %s "$work/report.html")"
