#!/usr/bin/env bash
# Installs what combicalc needs to build, test and run on Debian 12 (run as root).
# Everything the build or the tests use is listed here; nothing is assumed to be present.
set -euo pipefail

packages=(
  # compiler, build tools and test libraries
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # the current element table, generated from its data when building
  bodr
  # mzML and mzXML peak files: ProteoWizard's library (its headers need Boost's)
  libpwizlite-dev libboost-dev
  # the desktop program: Qt 6 Widgets, one CJK font so the Chinese interface renders,
  # and a monospaced Latin font whose zero is apart from O for the report view
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-wqy-zenhei fonts-dejavu-core
  # Qt's own texts (file dialogs, context menus) in Chinese
  qt6-translations-l10n
  # spreadsheet tables (XLSX: zlib deflates the workbook), the histogram's SVG pictures,
  # unzip for the tests that read the XLSX files back, and LibreOffice for the test
  # that opens the CSV as a spreadsheet program does
  zlib1g-dev qt6-svg-dev unzip libreoffice-calc-nogui
  # the locale definitions, from which a test makes a decimal-comma locale (de_DE.UTF-8)
  locales
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # source checks: .clang-tidy (run by the test command) and .clang-format
  clang-tidy clang-format
  # packaging and its checks: man page from --help, desktop entry validation
  help2man desktop-file-utils dpkg-dev file librsvg2-bin man-db
  # a virtual display for running the desktop program on a machine without one
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get=(apt-get -o DPkg::Lock::Timeout=600 -y)
  "${apt_get[@]}" update
  "${apt_get[@]}" install --no-install-recommends "${missing[@]}"
fi
