#!/usr/bin/env bash
# One-step set-up for Debian 12: installs the packages the build needs (only
# those missing), builds (incrementally), then starts the app or runs every test.
#
#   scripts/setup.sh run     build and start Corvalen Tools
#   scripts/setup.sh test    build and run every test (offscreen), printing CTest's summary
#
# Works as root or as a user with sudo (used for apt-get only).
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
  run|test) ;;
  *) echo "usage: $0 run|test" >&2; exit 64 ;;
esac

packages=(
  g++ cmake ninja-build
  qt6-base-dev qt6-svg-dev libfmt-dev rapidjson-dev libgeographiclib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Close equivalents of "Segoe UI" and "Consolas", and the sidebar's house symbol.
  fonts-open-sans fonts-dejavu-core fonts-noto-color-emoji
  # pdftotext reads the text of the PDF reports back in the tests.
  poppler-utils
)
if [ "$mode" = run ]; then
  packages+=(xdg-utils)  # opens analysed files and links with the desktop's default application
fi

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "$jobs"

if [ "$mode" = run ]; then
  exec build/corvalen-tools
fi
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
