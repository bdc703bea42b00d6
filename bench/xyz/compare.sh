#!/bin/sh
# Times "ASCII XYZ Viewer" (through corvalen-run) against datamash on a
# generated point file (10 million rows, about 300 MB, written under /tmp)
# and reports the peak memory of both.
#   stats only:    no depth column 3, so nothing is binned for a picture
#   with picture:  the depth map and histogram of column 2 binned and built
#   screenshot:    the same, drawn into the window and saved as PNG
# and the same rows in random order (shuffled file: gridded exports sorted by
# another key, merged files), where the binning cannot follow a line:
#   shuffled stats only, shuffled with picture
# Other work on the machine skews the times: the load is printed before and
# after; hyperfine's median is the figure to quote.
# Usage: bench/xyz/compare.sh [build dir=build] [rows=10000000]
# Needs hyperfine, GNU time (/usr/bin/time) and datamash.
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-10000000}
file=/tmp/corvalen_xyz_${rows}.xyz
shuffled=/tmp/corvalen_xyz_${rows}_shuffled.xyz
shot=/tmp/corvalen_xyz_${rows}.png

[ -f "$file" ] || "$build/bench/xyz/generate_xyz" "$file" "$rows"
# The same lines in a fixed random order (shuf keeps the file in memory: about 1 GB for 10 M rows).
[ -f "$shuffled" ] || shuf --random-source="$file" -o "$shuffled" "$file"
ls -l "$file" "$shuffled"
export QT_QPA_PLATFORM=offscreen
run="$build/corvalen-run 'ASCII XYZ Viewer' filepath=$file"

stats="$run depth_col=3"
picture="$run"
flagged="$run flag_depth=true"
screenshot="$build/corvalen-run --screenshot $shot --size 1100x1000 'ASCII XYZ Viewer' filepath=$file"
datamash="datamash -W min 1 max 1 mean 1 min 2 max 2 mean 2 min 3 max 3 mean 3 < $file"
shuffled_run="$build/corvalen-run 'ASCII XYZ Viewer' filepath=$shuffled"
shuffled_stats="$shuffled_run depth_col=3"
shuffled_picture="$shuffled_run"
shuffled_datamash="datamash -W min 1 max 1 mean 1 min 2 max 2 mean 2 min 3 max 3 mean 3 < $shuffled"

echo "== load before: $(uptime)"
hyperfine --warmup 1 --runs 7 --output=null --export-json /tmp/corvalen_xyz_compare.json \
  -n "stats only" "$stats" -n "with picture" "$picture" -n "with picture, outliers flagged" "$flagged" \
  -n "screenshot" "$screenshot" \
  -n "shuffled stats only" "$shuffled_stats" -n "shuffled with picture" "$shuffled_picture"
hyperfine --runs 3 --output=null --export-json /tmp/corvalen_xyz_datamash.json -n datamash "$datamash" \
  -n "shuffled datamash" "$shuffled_datamash"
echo "== load after: $(uptime)"
if command -v python3 > /dev/null; then
  python3 - <<'PY'
import json
runs = json.load(open("/tmp/corvalen_xyz_compare.json"))["results"] + json.load(open("/tmp/corvalen_xyz_datamash.json"))["results"]
median = {r["command"]: r["median"] for r in runs}
for name, m in median.items():
    base = median["shuffled datamash" if name.startswith("shuffled") else "datamash"]
    print(f"{name:32s} median {m:7.3f} s   datamash / this {base / m:5.1f}x")
print(f"with picture / stats only: {median['with picture'] / median['stats only']:.2f}")
print(f"shuffled with picture / shuffled stats only: {median['shuffled with picture'] / median['shuffled stats only']:.2f}")
PY
fi

echo "== peak memory and CPU time (GNU time)"
for cmd in "$stats" "$picture" "$flagged" "$datamash" "$shuffled_picture"; do
  echo "-- $cmd"
  /usr/bin/time -v sh -c "exec $cmd > /dev/null" 2>&1 |
    grep -E 'User time|System time|Elapsed|Maximum resident'
done
rm -f "$shot"
