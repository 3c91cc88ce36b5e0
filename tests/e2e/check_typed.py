#!/usr/bin/env python3
"""Checks a recorded macro file: the keys x, y, z went down in that order,
each with its virtual-key code and PC scan code, at times counted from the
start of the recording; the one click into the target is there, the click on
Stop that ended the recording is not.

With --keys-only: only that x, y, z and no other key went down, in that order
(a recording cut short: its click into the program typed into may be there).

usage: check_typed.py [--keys-only] FILE.mcr
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import mcr  # noqa: E402

keys_only = sys.argv[1] == "--keys-only"
events = mcr.read(sys.argv[-1])
if keys_only:
    keys = [e.vk for e in events if e.message == mcr.KEY_DOWN]
    print("key downs:", [chr(k) for k in keys])
    sys.exit(0 if keys == [ord(c) for c in "XYZ"] else 1)

EXPECTED = [mcr.key_param(c) for c in "xyz"]
downs = [(e.key, e.time) for e in events if e.message == mcr.KEY_DOWN and e.vk in (0x58, 0x59, 0x5A)]
keys = [k for k, _ in downs]
times = [t for _, t in downs]
print("key downs:", [hex(k) for k in keys], "times:", times)
clicks = [e.message for e in events if e.message in (mcr.LEFT_DOWN, mcr.LEFT_UP)]
print("left button downs and ups:", [hex(m) for m in clicks])
sys.exit(0 if keys == EXPECTED and times == sorted(times) and times[0] < 10000
         and clicks == [mcr.LEFT_DOWN, mcr.LEFT_UP] else 1)
