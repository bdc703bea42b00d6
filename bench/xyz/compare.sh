#!/bin/sh
# Times "ASCII XYZ Viewer" (through corvalen-run) against datamash on a
# generated point file (10 million rows, about 300 MB, written under /tmp)
# and reports the peak memory of both.
# Usage: bench/xyz/compare.sh [build dir=build] [rows=10000000]
# Needs hyperfine, GNU time (/usr/bin/time) and datamash.
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-10000000}
file=/tmp/corvalen_xyz_${rows}.xyz

[ -f "$file" ] || "$build/bench/xyz/generate_xyz" "$file" "$rows"
ls -l "$file"
export QT_QPA_PLATFORM=offscreen

viewer="$build/corvalen-run 'ASCII XYZ Viewer' filepath=$file flag_depth=true"
stats="datamash -W min 1 max 1 mean 1 min 2 max 2 mean 2 min 3 max 3 mean 3 < $file"

hyperfine --warmup 1 --runs 5 --output=null "$viewer" "$stats"

echo "== peak memory and CPU time (GNU time)"
for cmd in "$viewer" "$stats"; do
  echo "-- $cmd"
  /usr/bin/time -v sh -c "exec $cmd > /dev/null" 2>&1 |
    grep -E 'User time|System time|Elapsed|Maximum resident'
done
