#!/usr/bin/env python3
"""Writes a macro file for the end-to-end tests.

usage: make_macro.py OUT click X Y | type TEXT | wait MS ...
Steps run in order; events are 30 ms apart. Keys use the US layout's
virtual-key codes and PC scan codes, as a recording would store them.
"""
import struct
import sys

SCAN = {c: s for s, c in enumerate("1234567890", 2)}
SCAN.update({c: s for c, s in zip("qwertyuiop", range(0x10, 0x1A))})
SCAN.update({c: s for c, s in zip("asdfghjkl", range(0x1E, 0x27))})
SCAN.update({c: s for c, s in zip("zxcvbnm", range(0x2C, 0x33))})


def main():
    out, args = sys.argv[1], sys.argv[2:]
    events, t, i = [], 0, 0

    def add(message, low, high):
        nonlocal t
        t += 30
        events.append(struct.pack("<5I", message, low & 0xFFFFFFFF, high & 0xFFFFFFFF, t, 0))

    while i < len(args):
        step = args[i]
        if step == "click":
            x, y = int(args[i + 1]), int(args[i + 2])
            add(0x200, x, y)
            add(0x201, x, y)
            add(0x202, x, y)
            i += 3
        elif step == "type":
            for c in args[i + 1]:
                vk, scan = ord(c.upper()), SCAN[c.lower()]
                add(0x100, vk | scan << 8, 1)
                add(0x101, vk | scan << 8, 1)
            i += 2
        elif step == "wait":
            t += int(args[i + 1])
            i += 2
        else:
            raise SystemExit("unknown step " + step)
    with open(out, "wb") as f:
        f.write(b"".join(events))


if __name__ == "__main__":
    main()
