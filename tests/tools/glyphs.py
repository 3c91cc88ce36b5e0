#!/usr/bin/env python3
"""Counts the glyphs of one line of text in a part of a screenshot, as a
grid cell shows it: the runs of pixel columns that hold ink, a pixel being
ink when its grey differs from the background (the commonest grey of the
part) by more than half the scale: text, not the grey lines between cells. "20:49:18" is 8 glyphs, "20:4..."
(cut with an ellipsis) 7, "20:49" (clipped) 5.

usage: glyphs.py IMAGE X Y WIDTH HEIGHT
Prints the count; exits 1 when the part holds no glyph at all.
"""
import collections
import subprocess
import sys


def read_pgm(data):
    """The rows of grey values of a plain (P2) PGM image."""
    words = []
    for line in data.decode("ascii").splitlines():
        words += line.split("#", 1)[0].split()
    if not words or words[0] != "P2":
        raise ValueError("not a plain PGM image")
    width, height, scale = int(words[1]), int(words[2]), int(words[3])
    values = [int(w) for w in words[4:4 + width * height]]
    if len(values) != width * height:
        raise ValueError("the image is cut short")
    return [values[r * width:(r + 1) * width] for r in range(height)], scale


def glyph_count(rows, scale):
    """The runs of columns with ink in `rows`."""
    if not rows or not rows[0]:
        return 0
    background = collections.Counter(v for row in rows for v in row).most_common(1)[0][0]
    inked = [any(abs(row[x] - background) > scale / 2 for row in rows) for x in range(len(rows[0]))]
    return sum(1 for x, ink in enumerate(inked) if ink and (x == 0 or not inked[x - 1]))


def main():
    image, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    pgm = subprocess.run(["convert", image, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
                          "-compress", "none", "pgm:-"], check=True, capture_output=True).stdout
    count = glyph_count(*read_pgm(pgm))
    print(count)
    sys.exit(0 if count > 0 else 1)


if __name__ == "__main__":
    main()
