#!/usr/bin/env python3
"""Checks that a recorded macro holds a burst that kestrow_x11_burst sent
(COUNT events: a move to the i-th place of a grid W places wide from (X, Y),
a press and a release of the left Shift key, and so on) whole and in order:
every move to a place of the grid and every Shift key of the recording,
taken in order, must be exactly the burst. Other events (the clicks that
start and end a recording) may come before or after it.

usage: check_burst.py FILE.mcr COUNT X Y W
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import mcr  # noqa: E402

SHIFT_SCAN = 0x2A

name, count, x0, y0, width = sys.argv[1], *map(int, sys.argv[2:])
moves = (count + 2) // 3
rows = (moves + width - 1) // width
expected = []
for i in range(moves):
    expected.append(("move", x0 + i % width, y0 + i // width))
    expected += [("down",), ("up",)]
expected = expected[:count]

events = mcr.read(name) if os.path.exists(name) else []
got = []
for e in events:
    if e.message == mcr.MOUSE_MOVE and x0 <= e.low < x0 + width and y0 <= e.high < y0 + rows:
        got.append(("move", e.low, e.high))
    elif e.message in (mcr.KEY_DOWN, mcr.KEY_UP) and (e.low >> 8) & 0xFF == SHIFT_SCAN:
        got.append(("down",) if e.message == mcr.KEY_DOWN else ("up",))
first_wrong = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
print(f"{os.path.basename(name)}: {len(events)} events, {len(got)} of the burst's {count}"
      + ("" if got == expected else f"; from the {first_wrong}th of the burst on not as sent"))
sys.exit(0 if got == expected else 1)
