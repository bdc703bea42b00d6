#!/bin/sh
# mime_test.sh BUILD_DIR ROOT: installs the build under ROOT/usr, builds the
# desktop's MIME and desktop-entry caches there, and asks xdg-mime, with
# nothing but ROOT in its search paths, which program opens each type: ours
# for our own types, none for text, JSON, CSV and unknown binary files.
set -u
build=$1
root=$2
fail=0
problem() { echo "$*"; fail=1; }
for program in xdg-mime update-mime-database update-desktop-database; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program is missing: install xdg-utils, shared-mime-info and desktop-file-utils (scripts/setup.sh does)"
    exit 1
  fi
done

rm -rf "$root"
cmake --install "$build" --prefix "$root/usr" >/dev/null || { echo "cmake --install failed"; exit 1; }
share=$root/usr/share
update-mime-database "$share/mime" >/dev/null 2>&1 || problem "update-mime-database refuses the MIME package"
update-desktop-database "$share/applications" || problem "update-desktop-database refuses the desktop entry"
mkdir -p "$root/home" "$root/config"

# A clean session: only ROOT's data, no user's or system's choices.
query() {
  env -i PATH="$PATH" HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_DATA_DIRS="$share" \
    XDG_CONFIG_HOME="$root/home/.config" XDG_CONFIG_DIRS="$root/config" xdg-mime query default "$1"
}
own=com.corvalen.CorvalenTools.desktop
for type in text/plain application/json text/csv application/octet-stream; do
  answer=$(query "$type")
  [ -z "$answer" ] || problem "xdg-mime makes $answer the default for $type"
done
for type in application/x-hysweep-hsx text/x-xyz-points; do
  answer=$(query "$type")
  [ "$answer" = "$own" ] || problem "xdg-mime gives '$answer' for $type, not $own"
done

rm -rf "$root"
exit $fail
