#!/bin/sh
# validate.sh PROGRAM PACKAGE ARGS...: runs a validator on a packaging file;
# any error or warning it reports fails the test.
program=$1
package=$2
shift 2
if ! command -v "$program" >/dev/null 2>&1; then
  echo "$program is missing: install the Debian package $package (scripts/setup.sh does)"
  exit 1
fi
output=$("$program" "$@" 2>&1)
status=$?
[ -n "$output" ] && echo "$output"
[ $status -eq 0 ] || exit 1
if echo "$output" | grep -Eiq '(^|[^a-z])(error|warning)'; then exit 1; fi
exit 0
