#!/bin/sh
# Regenerates every icon file from icon.svg. The results are committed, so a
# build needs none of these tools: rsvg-convert (librsvg2-bin) and python3.
set -eu
cd "$(dirname "$0")"

name=com.fennivox.velomir
for n in 16 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${n}x${n}/apps"
  rsvg-convert --width "$n" --height "$n" icon.svg -o "hicolor/${n}x${n}/apps/$name.png"
done
mkdir -p hicolor/scalable/apps
cp icon.svg "hicolor/scalable/apps/$name.svg"

px() { echo "hicolor/$1x$1/apps/$name.png"; }
cp "$(px 32)" 32x32.png
cp "$(px 128)" 128x128.png
cp "$(px 256)" 128x128@2x.png
cp "$(px 512)" icon.png
python3 pack_icons.py ico icon.ico "$(px 16)" "$(px 24)" "$(px 32)" "$(px 48)" "$(px 64)" "$(px 256)"
python3 pack_icons.py icns icon.icns "$(px 16)" "$(px 32)" "$(px 64)" "$(px 128)" "$(px 256)" "$(px 512)"
