#!/bin/sh
# Renders the image assets from their SVG sources (run after editing a source).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -eu
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert
rsvg-convert -w 280 -h 184 logo.svg -o logo.png
tmp=$(mktemp -d)
for s in 16 24 32 48 64 256; do rsvg-convert -w $s -h $s icon.svg -o "$tmp/icon_$s.png"; done
$CONVERT "$tmp"/icon_16.png "$tmp"/icon_24.png "$tmp"/icon_32.png "$tmp"/icon_48.png "$tmp"/icon_64.png "$tmp"/icon_256.png corvalen.ico
# The desktop's icon theme (installed under share/icons/hicolor).
for s in 16 24 32 48 64 128 256 512; do
  mkdir -p icons/hicolor/${s}x${s}/apps
  rsvg-convert -w $s -h $s icon.svg -o icons/hicolor/${s}x${s}/apps/com.corvalen.CorvalenTools.png
done
rsvg-convert -w 10 -h 6 ui/down-arrow.svg -o ui/down-arrow.png
rsvg-convert -w 20 -h 12 ui/down-arrow.svg -o ui/down-arrow@2x.png
for f in diagrams/*.svg; do
  [ -e "$f" ] || continue
  base=${f%.svg}
  # A diagram is rendered at the size its source declares; the format is
  # chosen by a sibling marker: <name>.jpg.target renders JPEG, else PNG.
  if [ -e "$base.jpg.target" ]; then
    rsvg-convert "$f" -o "$tmp/d.png"
    $CONVERT "$tmp/d.png" -background white -flatten -quality 92 "$base.jpg"
  else
    rsvg-convert "$f" -o "$base.png"
  fi
done
rm -rf "$tmp"
