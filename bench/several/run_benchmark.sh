#!/bin/sh
# A day's files at once: "--summary csv" over 100 generated HSX lines of 5 MB
# each against 100 separate runner calls on the same cached files.
#   bench/several/run_benchmark.sh [BUILD_DIR] [DIR]
# Needs hyperfine; the files stay in DIR (default /tmp/corvalen_hsx_day).
set -eu
build=${1:-build}
dir=${2:-/tmp/corvalen_hsx_day}
run="$build/corvalen-run"

mkdir -p "$dir"
i=0
while [ $i -lt 100 ]; do
  f=$(printf '%s/line_%03d.hsx' "$dir" $i)
  [ -f "$f" ] || "$build/bench/hsx/make_hsx" "$f" 5 > /dev/null
  i=$((i + 1))
done
cat "$dir"/*.hsx > /dev/null  # into the page cache

hyperfine -w 1 -r 5 \
  "$run --summary csv \"HSX File Analyzer\" $dir/*.hsx > /dev/null" \
  "for f in $dir/*.hsx; do $run \"HSX File Analyzer\" filepath=\$f > /dev/null; done"

echo "Peak memory of the summary run:"
/usr/bin/time -v "$run" --summary csv "HSX File Analyzer" "$dir"/*.hsx 2>&1 >/dev/null | grep "Maximum resident"
