#!/usr/bin/env python3
"""Timing harness helpers.

make OUT.mcr            a macro of 2,000 pointer moves over about a minute,
                        gaps from 1 to 200 ms, every position distinct
xmacro IN.mcr           the same as an xmacroplay script (stdout)
report NAME IN.mcr OBSERVED   one table row per player: how far (ms) each
                        event's server time stamp was from when it was due,
                        counted from the first event
"""
import random
import statistics
import struct
import sys


def read_macro(path):
    data = open(path, "rb").read()
    return [struct.unpack("<5I", data[i:i + 20]) for i in range(0, len(data) - len(data) % 20, 20)]


def make(out):
    rnd = random.Random(20261215)
    t, events = 0, []
    for i in range(2000):
        if i:
            t += rnd.randint(1, 20) if rnd.random() < 0.8 else rnd.randint(21, 200)
        events.append(struct.pack("<5I", 0x200, 100 + i % 800, 100 + i // 800, t, 0))
    open(out, "wb").write(b"".join(events))


def xmacro(path):
    # xmacroplay's Delay takes whole seconds: a delay is due whenever the
    # schedule passes a whole second.
    slept = 0
    for message, x, y, t, _ in read_macro(path):
        while (t - slept * 1000) >= 1000:
            print("Delay 1")
            slept += 1
        print(f"MotionNotify {x} {y}")


def report(name, macro, observed):
    due = {(e[1], e[2]): e[3] for e in read_macro(macro)}
    arrivals = {}
    for line in open(observed):
        x, y, ms = line.split()
        if (int(x), int(y)) in due:
            arrivals.setdefault((int(x), int(y)), int(ms))
    order = sorted(due, key=lambda k: due[k])
    if order[0] not in arrivals or len(arrivals) < 2:
        print(f"| {name} | - | - | - | {len(arrivals)}/{len(due)} |")
        return
    start = arrivals[order[0]] - due[order[0]]
    errors = [arrivals[k] - start - due[k] for k in order if k in arrivals]
    absolute = sorted(abs(e) for e in errors)
    p99 = absolute[min(len(absolute) - 1, int(0.99 * len(absolute)))]
    last = order[-1]
    drift = f"{arrivals[last] - start - due[last]:+d}" if last in arrivals else "-"
    print(f"| {name} | {statistics.median(absolute):.1f} | {p99:.0f} | {drift} | {len(arrivals)}/{len(due)} |")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "xmacro":
        xmacro(sys.argv[2])
    elif command == "report":
        report(sys.argv[2], sys.argv[3], sys.argv[4])
