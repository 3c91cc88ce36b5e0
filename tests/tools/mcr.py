#!/usr/bin/env python3
"""The macro file's record, for the Python tools: the one place that reads and
writes it.

A macro file is a run of 20-byte records, each five little-endian 32-bit
words: the message (key or mouse), paramL, paramH, the time in ms counted
from the start of the recording, and a window handle (0 in a file made
here). A key's paramL holds the virtual-key code in bits 0-7 and the PC scan
code in bits 8-15; a mouse event's paramL and paramH are the screen position.
Bytes after the last whole record are not a record.

Used as a module (tests/e2e, bench/timing, bench/soak) and from the shell:
  mcr.py show FILE        one line per record
  mcr.py last-time FILE   the last record's time (ms)
"""
import struct
import sys
from typing import NamedTuple

RECORD = struct.Struct("<5I")
SIZE = RECORD.size  # 20

KEY_DOWN, KEY_UP, SYS_KEY_DOWN, SYS_KEY_UP = 0x100, 0x101, 0x104, 0x105
MOUSE_MOVE, LEFT_DOWN, LEFT_UP = 0x200, 0x201, 0x202
X_BUTTON_DOWN, X_BUTTON_UP = 0x20B, 0x20C

# The US layout's PC scan codes of the letter and digit keys, as a recording
# stores them; a letter's virtual-key code is its capital's character code.
US_SCAN = {c: s for s, c in enumerate("1234567890", 2)}
US_SCAN.update(zip("qwertyuiop", range(0x10, 0x1A)))
US_SCAN.update(zip("asdfghjkl", range(0x1E, 0x27)))
US_SCAN.update(zip("zxcvbnm", range(0x2C, 0x33)))


class Event(NamedTuple):
    message: int
    low: int
    high: int
    time: int
    hwnd: int = 0

    @property
    def vk(self):
        return self.low & 0xFF

    @property
    def key(self):
        """Virtual-key code and scan code, as paramL's low 16 bits hold them."""
        return self.low & 0xFFFF


def key_param(char):
    """paramL of a letter or digit key of the US layout."""
    return ord(char.upper()) | US_SCAN[char.lower()] << 8


def pack(message, low, high, time, hwnd=0):
    mask = 0xFFFFFFFF
    return RECORD.pack(message & mask, low & mask, high & mask, time & mask, hwnd & mask)


def unpack(data):
    whole = len(data) - len(data) % SIZE
    return [Event(*RECORD.unpack_from(data, i)) for i in range(0, whole, SIZE)]


def read(path):
    with open(path, "rb") as f:
        return unpack(f.read())


def write(path, events):
    """Writes records given as Event or (message, low, high, time[, hwnd]) tuples."""
    with open(path, "wb") as f:
        f.write(b"".join(pack(*e) for e in events))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "show":
        for e in read(sys.argv[2]):
            print(f"{e.time:>8} {e.message:#06x} {e.low:#010x} {e.high:#010x} {e.hwnd:#x}")
    elif len(sys.argv) == 3 and sys.argv[1] == "last-time":
        events = read(sys.argv[2])
        print(events[-1].time if events else 0)
    else:
        raise SystemExit(__doc__)
