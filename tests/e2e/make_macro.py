#!/usr/bin/env python3
"""Writes a macro file for the end-to-end tests.

usage: make_macro.py OUT click X Y | type TEXT | wait MS | gap MS
                          | raw MESSAGE PARAML PARAMH HWND ...
Steps run in order; events are 30 ms apart unless a gap step says otherwise.
Keys use the US layout's virtual-key codes and PC scan codes, as a recording
would store them. Numbers of raw steps may be written in hex (0x...).
"""
import struct
import sys

SCAN = {c: s for s, c in enumerate("1234567890", 2)}
SCAN.update({c: s for c, s in zip("qwertyuiop", range(0x10, 0x1A))})
SCAN.update({c: s for c, s in zip("asdfghjkl", range(0x1E, 0x27))})
SCAN.update({c: s for c, s in zip("zxcvbnm", range(0x2C, 0x33))})


def main():
    out, args = sys.argv[1], sys.argv[2:]
    events, t, i, gap = [], 0, 0, 30

    def add(message, low, high, hwnd=0):
        nonlocal t
        t += gap
        events.append(struct.pack("<5I", message, low & 0xFFFFFFFF, high & 0xFFFFFFFF, t, hwnd & 0xFFFFFFFF))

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
        elif step == "gap":
            gap = int(args[i + 1])
            i += 2
        elif step == "raw":
            add(*(int(v, 0) for v in args[i + 1:i + 5]))
            i += 5
        else:
            raise SystemExit("unknown step " + step)
    with open(out, "wb") as f:
        f.write(b"".join(events))


if __name__ == "__main__":
    main()
