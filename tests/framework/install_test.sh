#!/bin/sh
# install_test.sh BUILD_DIR ROOT [with-man-pages]: installs the build under
# ROOT/usr as the Debian package lays it out, then checks the layout, the man
# pages made from --help (the instrumented builds make none), and that the
# installed runner, started through its bin/ link, finds every tool.
set -u
build=$1
root=$2
man=${3:-with-man-pages}
prefix=$root/usr
fail=0
problem() { echo "$*"; fail=1; }

rm -rf "$root"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

app=$prefix/lib/corvalen-tools
for f in corvalen-tools corvalen-run lib/libcorvalen-framework.so assets/corvalen.ico \
         share/applications/com.corvalen.CorvalenTools.desktop; do
  case $f in
    share/*) [ -f "$prefix/$f" ] || problem "missing $prefix/$f" ;;
    *) [ -f "$app/$f" ] || problem "missing $app/$f" ;;
  esac
done
for f in share/metainfo/com.corvalen.CorvalenTools.metainfo.xml share/mime/packages/com.corvalen.CorvalenTools.xml \
         share/icons/hicolor/scalable/apps/com.corvalen.CorvalenTools.svg \
         share/doc/corvalen-tools/copyright share/doc/corvalen-tools/changelog.gz; do
  [ -f "$prefix/$f" ] || problem "missing $prefix/$f"
done
# The framework library is private: nothing of ours right under lib/ (where
# the package would have to call ldconfig).
[ -z "$(find "$prefix/lib" -maxdepth 1 -name '*.so*')" ] || problem "a library right under $prefix/lib"
[ ! -e "$app/libcorvalen-framework.so" ] || problem "the framework library beside the programs"
if [ "$man" = with-man-pages ]; then
  for program in corvalen-tools corvalen-run; do
    page=$prefix/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
      problem "missing $page"
      continue
    fi
    gzip -t "$page" || problem "$page is not gzip"
  done
  # Made from --help: the runner's page names every option and the several-file runs.
  text=$(gzip -dc "$prefix/share/man/man1/corvalen-run.1.gz" 2>/dev/null | sed 's/\\-/-/g')
  for want in '--help' '--list' '--summary' '--pdf' '--screenshot' '--verbose' 'CORVALEN_LOG' 'Several files' \
              'Exit status' 'SEE ALSO'; do
    echo "$text" | grep -qi -- "$want" || problem "the man page of corvalen-run lacks $want"
  done
  text=$(gzip -dc "$prefix/share/man/man1/corvalen-tools.1.gz" 2>/dev/null | sed 's/\\-/-/g')
  for want in '--help' '--version' 'USING THE WINDOW' 'graphical display'; do
    echo "$text" | grep -qi -- "$want" || problem "the man page of corvalen-tools lacks $want"
  done
fi
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/com.corvalen.CorvalenTools.png" ] ||
    problem "missing the ${size}x${size} icon"
done
for program in corvalen-tools corvalen-run; do
  link=$prefix/bin/$program
  [ -L "$link" ] || problem "$link is not a link"
  [ "$(readlink -f "$link")" = "$(readlink -f "$app/$program")" ] || problem "$link does not lead to $app/$program"
done
# The desktop learns the file types from the MIME package.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || problem "update-mime-database refuses the MIME package"
  for glob in 'application/x-hysweep-hsx:\*.hsx' 'text/x-xyz-points:\*.pts'; do
    grep -q "$glob" "$prefix/share/mime/globs2" || problem "the MIME package does not give $glob"
  done
fi
modules=$(find "$app/tools" -name '*.so' | wc -l)
[ "$modules" -ge 1 ] || problem "no tool modules under $app/tools"

count=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/corvalen-run" --list 2>/dev/null | wc -l)
[ "$count" -eq 17 ] || problem "the installed corvalen-run lists $count tools, not 17"
"$prefix/bin/corvalen-tools" --version >/dev/null 2>&1 || problem "the installed corvalen-tools does not start"

rm -rf "$root"
exit $fail
