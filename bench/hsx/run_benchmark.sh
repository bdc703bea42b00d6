#!/bin/sh
# Times the HSX File Analyzer on a generated 512 MB survey line against
# wc -l and mawk on the same cached file, and reports its peak memory.
#   bench/hsx/run_benchmark.sh [BUILD_DIR] [FILE]
# The analysis time is the runner's wall time less that of "--list" (start-up
# and module loading). Needs hyperfine and mawk; the file stays in /tmp.
set -eu
build=${1:-build}
file=${2:-/tmp/corvalen_hsx_bench_512mb.hsx}
run="$build/corvalen-run"

[ -f "$file" ] || "$build/bench/hsx/make_hsx" "$file" 512
cat "$file" > /dev/null  # into the page cache

hyperfine -N -w 2 -r 15 \
  "wc -l $file" \
  "$run --list" \
  "$run \"HSX File Analyzer\" filepath=$file"
hyperfine -N -w 1 -r 3 "mawk '{c[\$1]++}' $file"

echo "Peak memory of the analysis:"
/usr/bin/time -v "$run" "HSX File Analyzer" "filepath=$file" 2>&1 >/dev/null | grep "Maximum resident"
