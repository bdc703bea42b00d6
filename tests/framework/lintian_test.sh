#!/bin/sh
# lintian_test.sh BUILD_DIR OUT_DIR: builds the Debian package of the build
# into OUT_DIR and runs lintian on it; any error or warning fails the test.
# Informational tags are shown, not failed: hardening-no-fortify-functions
# where a program calls no fortifiable function, for example.
set -u
build=$1
out=$2
for program in lintian cpack dpkg-shlibdeps; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program is missing: install lintian and dpkg-dev (scripts/setup.sh does)"
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; echo "cpack failed"; exit 1; }
deb=$(ls "$out"/corvalen-tools_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no package in $out"; exit 1; }
output=$(lintian --info --display-info --fail-on error,warning "$deb" 2>&1)
rc=$?
[ -n "$output" ] && echo "$output"
rm -rf "$out"
exit "$rc"
