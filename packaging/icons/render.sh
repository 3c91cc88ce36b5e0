#!/usr/bin/env bash
# Renders the drawings beside this script to the PNGs and the Windows icon
# kept with them: kestrow.svg (the program) and kestrow-macro.svg (a macro
# file). The renders are kept in the repository, so a build needs none of
# these tools; run this after changing a drawing.
# needs: librsvg2-bin (rsvg-convert), icoutils (icotool)
set -euo pipefail
cd "$(dirname "$0")"
for name in kestrow kestrow-macro; do
  for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$name.svg" --output "$name-$size.png"
  done
done
# 16, 32 and 48 px as plain bitmaps (what older shells read), 256 px as PNG.
icotool --create --output kestrow.ico kestrow-16.png kestrow-32.png kestrow-48.png --raw=kestrow-256.png
