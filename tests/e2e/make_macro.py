#!/usr/bin/env python3
"""Writes a macro file for the end-to-end tests.

usage: make_macro.py OUT click X Y | type TEXT | wait MS | gap MS
                          | raw MESSAGE PARAML PARAMH HWND ...
Steps run in order; events are 30 ms apart unless a gap step says otherwise.
Keys use the US layout's virtual-key codes and PC scan codes, as a recording
would store them. Numbers of raw steps may be written in hex (0x...).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import mcr  # noqa: E402


def main():
    out, args = sys.argv[1], sys.argv[2:]
    events, t, i, gap = [], 0, 0, 30

    def add(message, low, high, hwnd=0):
        nonlocal t
        t += gap
        events.append((message, low, high, t, hwnd))

    while i < len(args):
        step = args[i]
        if step == "click":
            x, y = int(args[i + 1]), int(args[i + 2])
            add(mcr.MOUSE_MOVE, x, y)
            add(mcr.LEFT_DOWN, x, y)
            add(mcr.LEFT_UP, x, y)
            i += 3
        elif step == "type":
            for c in args[i + 1]:
                add(mcr.KEY_DOWN, mcr.key_param(c), 1)
                add(mcr.KEY_UP, mcr.key_param(c), 1)
            i += 2
        elif step == "wait":
            t += int(args[i + 1])
            i += 2
        elif step == "gap":
            gap = int(args[i + 1])
            i += 2
        elif step == "raw":
            add(*(int(v, 0) for v in args[i + 1:i + 5]))
            i += 5
        else:
            raise SystemExit("unknown step " + step)
    mcr.write(out, events)


if __name__ == "__main__":
    main()
