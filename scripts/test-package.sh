#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it on this machine,
# checks the installed program, its sample lists, desktop entry, icon and man
# page, and removes the package again. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

rm -f "$build"/combicalc_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/combicalc_*.deb)
echo "== package $deb"
dpkg-deb -f "$deb" Package Version Depends

if dpkg-query -W -f='${Status}' combicalc 2>/dev/null | grep -q ' installed$'; then
  echo "combicalc is already installed on this machine; not touching it" >&2
  exit 1
fi
dpkg -i "$deb" || apt-get -o DPkg::Lock::Timeout=600 -y -f install --no-install-recommends
trap 'dpkg --purge combicalc >/dev/null 2>&1 || true' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

[ "$(command -v combicalc)" = /usr/bin/combicalc ] || fail "combicalc is not /usr/bin/combicalc"
[ "$(combicalc --version)" = "combicalc $(dpkg-deb -f "$deb" Version)" ] || fail "version differs from the package's"

out=$(combicalc weigh --tsv CuSO4.5H2O)
[ "$out" = "$(printf 'CuSO4.5H2O\tCuSO9H10\tCu1S1O9H10\tCuSO9H10\t249.68260192871094')" ] || fail "weigh gave: $out"

examples=/usr/share/combicalc/examples
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg --purge combicalc >/dev/null 2>&1 || true' EXIT
combicalc run --template $examples/peptide-templates.txt --block1 $examples/peptide-amino-acids.txt \
  --block2 $examples/peptide-amines.txt --start-template P1 --direction-template increase \
  --start-block1 1 --direction-block1 increase --start-block2 a --direction-block2 increase \
  --output "$work/peptides.txt" 2>"$work/notes"
lines=$(wc -l < "$work/peptides.txt")
[ "$lines" -eq $((10 * 12 * 6 + 4)) ] || fail "the peptide report has $lines lines"
iconv -f GBK -t UTF-8 < "$work/peptides.txt" | sed -n 4p | grep -q 'P1+1+a—>P11a' || fail "first row not numbered P11a"
combicalc run --template $examples/organic-acids.txt --block1 $examples/organic-alcohols-amines.txt \
  --mass --output "$work/esters.html" 2>"$work/notes"
head -c 7 "$work/esters.html" | grep -q '<table ' || fail "no HTML report"
# A picture through the desktop module the package installs beside the program
# (the command-line tool loads it only to draw).
QT_QPA_PLATFORM=offscreen combicalc run --template $examples/organic-acids.txt \
  --block1 $examples/organic-alcohols-amines.txt --output "$work/esters.txt" --plot "$work/esters.png" 2>"$work/notes" ||
  fail "run --plot: $(cat "$work/notes")"
head -c 8 "$work/esters.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "run --plot made no PNG"
# mzML through the spectrum module the package installs beside the program.
combicalc match --template $examples/peptide-templates.txt --block1 $examples/peptide-amino-acids.txt \
  --block2 $examples/peptide-amines.txt --start-template P1 --direction-template increase \
  --start-block1 1 --direction-block1 increase --start-block2 a --direction-block2 increase \
  --peaks tests/data/peaks/peptide-run.mzML --output "$work/matches.tsv" 2>"$work/notes"
grep -q 'P11c' "$work/matches.tsv" || fail "the mzML run was not matched: $(cat "$work/notes")"

desktop-file-validate /usr/share/applications/combicalc.desktop
for size in 16 32 48 256; do
  [ -s /usr/share/icons/hicolor/${size}x${size}/apps/combicalc.png ] || fail "no ${size}x${size} icon"
done
[ -s /usr/share/icons/hicolor/scalable/apps/combicalc.svg ] || fail "no scalable icon"

[ "$(man -w combicalc)" = /usr/share/man/man1/combicalc.1.gz ] || fail "man -w: $(man -w combicalc 2>&1)"
LANG=C.UTF-8 MANPAGER=cat man combicalc 2>/dev/null | grep -q 'combicalc run' || fail "the man page lacks the run command"

dpkg --purge combicalc >/dev/null
[ ! -e /usr/bin/combicalc ] || fail "combicalc left behind after removal"
echo "== package installed, checked and removed"
