#!/usr/bin/env bash
# One-step set-up for Debian 12: installs the packages the build needs (only
# those missing), builds (incrementally), then starts the app, runs tests or
# installs the app as a Debian package.
#
#   scripts/setup.sh run              build and start Corvalen Tools
#   scripts/setup.sh test             build and run every test (offscreen), printing CTest's summary
#   scripts/setup.sh install          build the Debian package (build/corvalen-tools_*.deb) and install it
#   scripts/setup.sh fuzz [SECONDS]   build the fuzz harnesses with clang and run each for SECONDS (60)
#   scripts/setup.sh check            what CI runs: the tests (lintian on the package among them), the
#                                     tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#                                     and 30 s of each fuzz harness; every stage runs even when one
#                                     fails, and the check exits 1 if any failed
#
# Build folders: build/ (plain), build-asan/ (sanitizers), build-fuzz/ (clang,
# libFuzzer; reproducers of findings land in build-fuzz/findings/).
# Works as root or as a user with sudo (used for apt-get only).
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-}
fuzz_seconds=60
case "$mode" in
  run|test|check|install) [ $# -le 1 ] || { echo "usage: $0 run|test|install|fuzz [SECONDS]|check" >&2; exit 64; } ;;
  fuzz)
    if [ $# -ge 2 ]; then fuzz_seconds=$2; fi
    [[ "$fuzz_seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$0 fuzz: SECONDS must be a positive whole number" >&2; exit 64; }
    ;;
  *) echo "usage: $0 run|test|install|fuzz [SECONDS]|check" >&2; exit 64 ;;
esac
# The check fuzzes from a fixed seed, so a finding is the same on every run.
fuzz_seed=()
if [ "$mode" = check ]; then fuzz_seconds=30; fuzz_seed=(-seed=1); fi

packages=(
  g++ cmake ninja-build
  qt6-base-dev qt6-svg-dev libfmt-dev rapidjson-dev libgeographiclib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # GeoTIFF/ASCII grids and GeoPackage/KML/GeoJSON tracks; gdal-bin and proj-bin
  # (gdalinfo, ogrinfo, projinfo) read them back in the tests.
  libgdal-dev libproj-dev gdal-bin proj-bin
  # Close equivalents of "Segoe UI" and "Consolas", and the sidebar's house symbol.
  fonts-open-sans fonts-dejavu-core fonts-noto-color-emoji
  # pdftotext reads the text of the PDF reports back in the tests.
  poppler-utils
  # The tests check the desktop entry and the AppStream metainfo, ask xdg-mime
  # which program opens each file type, and run lintian on the package.
  desktop-file-utils appstream shared-mime-info xdg-utils lintian
  # The man pages are made from --help; dpkg-shlibdeps gives the package's dependencies.
  help2man dpkg-dev
)
if [ "$mode" = fuzz ] || [ "$mode" = check ]; then
  # clang with its libFuzzer and sanitizer runtimes; llvm for readable stack traces.
  packages+=(clang libclang-rt-14-dev llvm)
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

# ccache, when the machine has it, makes the rebuilds of a fresh clone cheap;
# paths relative to the clone let clones share its cache.
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CCACHE_DISABLE:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD
fi
# The check runs the suites only: it builds no benchmarks.
plain_options=()
if [ "$mode" = check ]; then plain_options=(-DCORVALEN_BUILD_BENCHMARKS=OFF); fi

# Runs a step and prints how long it took; returns the step's status.
timed() {
  local what=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  echo "== $what: $((SECONDS - start)) s$([ $rc -eq 0 ] || echo ", FAILED")"
  return $rc
}

build_plain() {
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${plain_options[@]}"
  fi
  cmake --build build -j "$jobs"
}

test_plain() {
  (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
}

# Sanitizers: everything built with g++ -fsanitize=address,undefined at -O1
# (asserts on), without the benchmarks the suite does not run.
build_sanitized() {
  if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
      -DCORVALEN_SANITIZE=ON -DCORVALEN_BUILD_BENCHMARKS=OFF "${launcher[@]}"
  fi
  cmake --build build-asan -j "$jobs"
}

test_sanitized() {
  # Leak checking on; Qt's and the system libraries' own leaks are listed in
  # scripts/lsan.supp. Child processes (the runner) inherit these settings.
  (cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1 \
    LSAN_OPTIONS="suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
}

# Fuzzing: clang, only the harnesses and the code they drive.
fuzzers=(hsx_reader_fuzzer sbg_json_fuzzer xyz_point_file_fuzzer binary_header_fuzzer number_text_fuzzer
  line_reader_fuzzer)

build_fuzz() {
  if [ ! -f build-fuzz/build.ninja ]; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
      -DCORVALEN_FUZZ=ON -DCORVALEN_BUILD_TESTS=OFF -DCORVALEN_BUILD_BENCHMARKS=OFF "${launcher[@]}"
  fi
  cmake --build build-fuzz -j "$jobs" --target corvalen_fuzzers
}

# The seed folders of a harness: its own seeds, and the test fixtures of its reader.
seeds_of() {
  echo "fuzz/corpus/$1"
  case "$1" in
    hsx_reader_fuzzer) echo tests/data/file_analyzers/hsx ;;
    sbg_json_fuzzer) echo tests/data/file_analyzers/sbg ;;
    binary_header_fuzzer) echo tests/data/file_analyzers/binary ;;
    line_reader_fuzzer | xyz_point_file_fuzzer) echo tests/data/file_analyzers/xyz ;;
  esac
}

# One harness for $fuzz_seconds: a crash, a failed check, a leak, an input
# taking over 10 s or a run over 2 GB fails it. The corpus grows in
# build-fuzz/corpus/<name>; the log is build-fuzz/logs/<name>.log.
run_fuzzer() {
  local name=$1
  mkdir -p "build-fuzz/corpus/$name" build-fuzz/findings build-fuzz/logs
  local seeds
  mapfile -t seeds < <(seeds_of "$name")
  local rc=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/$name" "build-fuzz/corpus/$name" "${seeds[@]}" \
    -dict="fuzz/dict/$name.dict" -max_total_time="$fuzz_seconds" "${fuzz_seed[@]}" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1 \
    >"build-fuzz/logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"build-fuzz/logs/$name.rc"
}

fuzz_all() {
  rm -f build-fuzz/logs/*.rc
  echo "Fuzzing ${#fuzzers[@]} harnesses for $fuzz_seconds s each, $jobs at a time…"
  for name in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_fuzzer "$name" &
  done
  wait
  local failed=0
  for name in "${fuzzers[@]}"; do
    local log="build-fuzz/logs/$name.log" rc
    rc=$(cat "build-fuzz/logs/$name.rc" 2>/dev/null || echo 1)
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
    if [ "$rc" = 0 ]; then
      echo "  $name: ok, ${runs:-?} runs, ${cov:-no coverage line}"
    else
      failed=1
      echo "  $name: FAILED (exit $rc); log $log"
      grep -E '^(==[0-9]+==|\*\*\* fuzz check failed|SUMMARY:|artifact_prefix|Test unit written)' "$log" | head -n 20 |
        sed 's/^/    /' || true
    fi
  done
  if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found a fault: the reproducers are in build-fuzz/findings/." >&2
    return 1
  fi
}

case "$mode" in
  run)
    build_plain
    exec build/corvalen-tools
    ;;
  test)
    build_plain
    test_plain
    ;;
  install)
    build_plain
    (cd build && rm -f corvalen-tools_*.deb && cpack -G DEB)
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y ./build/corvalen-tools_*.deb
    ;;
  fuzz)
    timed "fuzz build" build_fuzz
    timed "fuzz runs" fuzz_all
    ;;
  check)
    # A failing stage does not stop the later ones: CI shows every finding.
    status=0
    timed "build" build_plain || status=1
    timed "tests" test_plain || status=1
    timed "sanitizer build" build_sanitized || status=1
    timed "tests under sanitizers" test_sanitized || status=1
    timed "fuzz build" build_fuzz || status=1
    timed "fuzz runs" fuzz_all || status=1
    [ $status -eq 0 ] || echo "The check FAILED: see the stages marked FAILED above." >&2
    exit $status
    ;;
esac
