#!/usr/bin/env bash
# The reports of the largest library against the bare C yardstick, timed in
# turn so that a drift of the machine's speed touches both alike:
#
#   bash bench/report_ratio.sh BUILD/app/combicalc [RUNS] [LISTS_DIR] [OTHER_PROGRAM]
#
# Each run writes report.txt, then report.html, then runs the yardstick; a
# report's ratio is its wall time over the yardstick's d1_s of the same run.
# With OTHER_PROGRAM (say, the program before a change) each run also writes
# both reports with it, interleaved with the first, and compares the bytes.
# Prints every run's figures (wall and processor seconds) and the median ratio
# of each report. The files are written to a temporary folder under
# REPORT_DIR (default: the system's), say /dev/shm to leave the disk out.
set -euo pipefail
program=$(realpath "$1")
runs=${2:-5}
lists=$(realpath "${3:-$(dirname "$0")/../../../shared/bench}")
other=${4:+$(realpath "$4")}
work=$(mktemp -d -p "${REPORT_DIR:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/floor" "$lists/floor.c" -lm

report() {
  "$1" run --template "$lists/T.txt" --block1 "$lists/B1.txt" --block2 "$lists/B2.txt" --order T+B1+B2 \
    --start-template 1 --start-block1 A1 --start-block2 1 \
    --direction-template increase --direction-block1 increase --direction-block2 increase \
    --symbols --output "$2" 2>/dev/null
}
export -f report
export lists
# Prints "WALL CPU" in seconds for one report (a shell function run in a child shell).
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" bash -c '"$@"' timed "$@"
  awk '{printf "%s %.2f", $1, $2 + $3}' "$work/time"
}
ratio() { echo "$1 / $2" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

report "$program" "$work/warm.txt"
txt=() html=() otxt=() ohtml=()
for ((i = 1; i <= runs; i++)); do
  read -r t tc <<<"$(timed report "$program" "$work/report.txt")"
  if [[ -n $other ]]; then read -r ot otc <<<"$(timed report "$other" "$work/other.txt")"; fi
  read -r h hc <<<"$(timed report "$program" "$work/report.html")"
  if [[ -n $other ]]; then read -r oh ohc <<<"$(timed report "$other" "$work/other.html")"; fi
  d1=$("$work/floor" "$lists" "$work" d | sed 's/.*"d1_s": \([0-9.]*\).*/\1/')
  printf 'run %d: yardstick d1 %.3f s | txt %.2f s (cpu %.2f) ratio %.3f | html %.2f s (cpu %.2f) ratio %.3f' \
    "$i" "$d1" "$t" "$tc" "$(ratio "$t" "$d1")" "$h" "$hc" "$(ratio "$h" "$d1")"
  txt+=("$(ratio "$t" "$d1")") html+=("$(ratio "$h" "$d1")")
  if [[ -n $other ]]; then
    printf ' | other: txt %.2f s (cpu %.2f) ratio %.3f, html %.2f s (cpu %.2f) ratio %.3f' \
      "$ot" "$otc" "$(ratio "$ot" "$d1")" "$oh" "$ohc" "$(ratio "$oh" "$d1")"
    otxt+=("$(ratio "$ot" "$d1")") ohtml+=("$(ratio "$oh" "$d1")")
    cmp -s "$work/report.txt" "$work/other.txt" && cmp -s "$work/report.html" "$work/other.html" ||
      printf ' (THE REPORTS DIFFER)'
  fi
  echo
done
printf 'median ratio: report.txt %.3f  report.html %.3f  (bytes: %s, %s)\n' "$(median "${txt[@]}")" \
  "$(median "${html[@]}")" "$(stat -c %s "$work/report.txt")" "$(stat -c %s "$work/report.html")"
if [[ -n $other ]]; then
  printf 'median ratio of the other program: report.txt %.3f  report.html %.3f\n' "$(median "${otxt[@]}")" \
    "$(median "${ohtml[@]}")"
fi
