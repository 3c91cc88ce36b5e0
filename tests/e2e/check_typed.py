#!/usr/bin/env python3
"""Checks a recorded macro file: the keys x, y, z went down in that order,
each with its virtual-key code and PC scan code, at times counted from the
start of the recording; the one click into the target is there, the click on
Stop that ended the recording is not.

usage: check_typed.py FILE.mcr
"""
import struct
import sys

EXPECTED = [0x58 | 0x2D << 8, 0x59 | 0x15 << 8, 0x5A | 0x2C << 8]

data = open(sys.argv[1], "rb").read()
events = [struct.unpack("<5I", data[i:i + 20]) for i in range(0, len(data) - len(data) % 20, 20)]
downs = [(e[1] & 0xFFFF, e[3]) for e in events if e[0] == 0x100 and (e[1] & 0xFF) in (0x58, 0x59, 0x5A)]
keys = [k for k, _ in downs]
times = [t for _, t in downs]
print("key downs:", [hex(k) for k in keys], "times:", times)
clicks = [e[0] for e in events if e[0] in (0x201, 0x202)]
print("left button downs and ups:", [hex(m) for m in clicks])
sys.exit(0 if keys == EXPECTED and times == sorted(times) and times[0] < 10000 and clicks == [0x201, 0x202] else 1)
