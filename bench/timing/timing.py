#!/usr/bin/env python3
"""Timing harness helpers.

make OUT.mcr [COUNT]    a macro of 2,000 (COUNT) pointer moves over about a
                        minute, gaps from 1 to 200 ms, every position distinct
xmacro IN.mcr           the same as an xmacroplay script (stdout)
report NAME IN.mcr SPEED OBSERVED...
                        one table row per player: how far (ms) each event's
                        server time stamp was from when it was due (the first
                        event's time stamp plus its stored time / SPEED), all
                        rounds (one OBSERVED file each) taken together
breakdown NAME IN.mcr SPEED OBSERVED TRACE [OBSERVED TRACE...]
                        one row: where each event's time went, from a
                        player's wake_trace.c notes (bench/timing/breakdown.sh)
busy STAT1 STAT2        how busy the machine's processors were (per cent)
                        between two copies of /proc/stat
"""
import os
import random
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "tools"))
import mcr  # noqa: E402

read_macro = mcr.read


def make(out, count=2000):
    rnd = random.Random(20261215)
    t, events = 0, []
    for i in range(count):
        if i:
            t += rnd.randint(1, 20) if rnd.random() < 0.8 else rnd.randint(21, 200)
        events.append((mcr.MOUSE_MOVE, 100 + i % 800, 100 + i // 800, t))
    mcr.write(out, events)


def xmacro(path):
    # xmacroplay's Delay takes whole seconds: a delay is due whenever the
    # schedule passes a whole second.
    slept = 0
    for message, x, y, t, _ in read_macro(path):
        while (t - slept * 1000) >= 1000:
            print("Delay 1")
            slept += 1
        print(f"MotionNotify {x} {y}")


def number(value):
    """Whole milliseconds as such, halves (2x: a stored time / 2) with a decimal."""
    return f"{value:.0f}" if value == int(value) else f"{value:.1f}"


def errors_of(due, observed):
    """The errors of one round, in the order of the schedule, and its drift."""
    arrivals = {}
    for line in open(observed):
        x, y, ms = line.split()
        if (int(x), int(y)) in due:
            arrivals.setdefault((int(x), int(y)), int(ms))
    order = sorted(due, key=lambda k: due[k])
    if order[0] not in arrivals or len(arrivals) < 2:
        return None, None, len(arrivals)
    start = arrivals[order[0]] - due[order[0]]
    errors = [arrivals[k] - start - due[k] for k in order if k in arrivals]
    last = order[-1]
    drift = arrivals[last] - start - due[last] if last in arrivals else None
    return errors, drift, len(arrivals)


def report(name, macro, speed, observed):
    due = {(e[1], e[2]): e[3] / speed for e in read_macro(macro)}
    errors, drifts, seen = [], [], 0
    for path in observed:
        round_errors, drift, count = errors_of(due, path)
        seen += count
        if round_errors is not None:
            errors += round_errors
        drifts.append("-" if drift is None else ("+" if drift > 0 else "") + number(drift))
    seen_text = f"{seen}/{len(due) * len(observed)}"
    if not errors:
        print(f"| {name} | - | - | - | {seen_text} |")
        return
    absolute = sorted(abs(e) for e in errors)
    p99 = absolute[min(len(absolute) - 1, int(0.99 * len(absolute)))]
    print(f"| {name} | {statistics.median(absolute):.1f} | {number(p99)} | {', '.join(drifts)} | {seen_text} |")


def breakdown(name, macro, speed, pairs):
    """Per event, in ms: the timer's deadline after the due time (the first
    event's write plus the stored time / speed), the wake after the deadline,
    the write after the wake, and the server's time stamp after the write."""
    events = read_macro(macro)
    stages = [[], [], [], [], []]
    for observed, trace in pairs:
        arrivals = {}
        for line in open(observed):
            x, y, ms = map(int, line.split())
            arrivals.setdefault((x, y), ms)
        notes = [(int(t), kind, int(v)) for t, kind, v in (line.split() for line in open(trace))]
        # XTEST's FakeInput request is 36 bytes; the connection that sends most of them is the player's.
        fds = {}
        for _, kind, v in notes:
            if kind == "W" and v // 1000 == 36:
                fds[v % 1000] = fds.get(v % 1000, 0) + 1
        fd = max(fds, key=fds.get)
        writes = [i for i, (_, kind, v) in enumerate(notes) if kind == "W" and v == 36 * 1000 + fd][-len(events):]
        if len(writes) != len(events):
            continue
        origin = notes[writes[0]][0]
        for k in range(1, len(events)):
            i = writes[k]
            written = notes[i][0]
            woke = next((notes[j][0] for j in range(i - 1, -1, -1) if notes[j][1] == "P"), written)
            armed = next((notes[j][2] for j in range(i - 1, -1, -1) if notes[j][1] == "A" and notes[j][0] < woke), woke)
            due = origin + (events[k][3] - events[0][3]) * 1e6 / speed
            stages[0].append((armed - due) / 1e6)
            stages[1].append((woke - armed) / 1e6)
            stages[2].append((written - woke) / 1e6)
            key = (events[k][1], events[k][2])
            if key in arrivals:
                stages[3].append(arrivals[key] - written / 1e6)
                first = (events[0][1], events[0][2])
                if first in arrivals:
                    stages[4].append(abs(arrivals[key] - arrivals[first] - (events[k][3] - events[0][3]) / speed))

    def cell(values):
        if not values:
            return "-"
        values = sorted(values)
        return f"{statistics.median(values):+.2f} / {values[min(len(values) - 1, int(0.99 * len(values)))]:+.2f}"
    print(f"| {name} | " + " | ".join(cell(v) for v in stages[:4]) + f" | {cell(stages[4])} |")


def busy(before, after):
    def times(path):
        fields = open(path).readline().split()[1:]
        values = [int(v) for v in fields]
        return sum(values), values[3] + values[4]  # idle and iowait
    total0, idle0 = times(before)
    total1, idle1 = times(after)
    print(f"{100 * (1 - (idle1 - idle0) / max(1, total1 - total0)):.0f}")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2], *(int(a) for a in sys.argv[3:4]))
    elif command == "xmacro":
        xmacro(sys.argv[2])
    elif command == "report":
        report(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5:])
    elif command == "breakdown":
        rest = sys.argv[5:]
        breakdown(sys.argv[2], sys.argv[3], float(sys.argv[4]), list(zip(rest[0::2], rest[1::2])))
    elif command == "busy":
        busy(sys.argv[2], sys.argv[3])
