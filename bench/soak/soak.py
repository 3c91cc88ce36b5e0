#!/usr/bin/env python3
"""The soak harness's macro and its watcher (run by scripts/soak.sh).

make OUT.mcr [EVENTS]   a macro of EVENTS (100,000) key presses and releases of
                        letter keys and pointer moves, 1 to 5 ms apart, from a
                        fixed seed; every key is released by its end
watch MACRO OBSERVED PID MINUTES STATE
                        follows the observer's log OBSERVED while process PID
                        plays MACRO over and over, and prints a line at the end
                        of every pass and a summary; stops at the end of the
                        pass nearest to MINUTES (STATE: the soak_state tool)
recorded FILE           what a recorded macro holds, in one line
"""
import bisect
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "tools"))
import mcr  # noqa: E402

KEY_DOWN, KEY_UP, MOUSE_MOVE = mcr.KEY_DOWN, mcr.KEY_UP, mcr.MOUSE_MOVE
SEED = 20260301
# The letter keys (US virtual-key codes and PC scan codes, as a recording
# stores them).
LETTERS = sorted(c for c in mcr.US_SCAN if c.isalpha())
EVDEV_OFFSET = 8  # X key code = scan code + 8 for these keys
LEAD_IN = 1000  # the first events of the macro only move the pointer
# The pointer stays inside the target window's client area (600,600 300x150).
AREA = (610, 610, 890, 740)
START = (750, 675)  # the first move; no later move goes there


read_macro = mcr.read


def make(out, count):
    rnd = random.Random(SEED)
    letters = LETTERS
    events = []
    held = []  # [letter, index of its press]
    t, x, y = 0, START[0], START[1]

    def add(message, low, high):
        nonlocal t
        if events:
            t += rnd.randint(1, 5)
        events.append((message, low, high, t))

    def key(message, letter):
        add(message, mcr.key_param(letter), 1)

    def move():
        nonlocal x, y
        while True:
            nx = min(max(x + rnd.randint(-6, 6), AREA[0]), AREA[2])
            ny = min(max(y + rnd.randint(-6, 6), AREA[1]), AREA[3])
            if (nx, ny) != (x, y) and (nx, ny) != START:
                break
        x, y = nx, ny
        add(MOUSE_MOVE, x, y)

    add(MOUSE_MOVE, x, y)
    while True:
        left = count - len(events) - len(held)  # events still free after the releases owed
        if left <= 0:
            break
        if len(events) < LEAD_IN or rnd.random() < 0.6:
            if held and len(events) - held[0][1] > 60:  # no key is held long enough to repeat
                key(KEY_UP, held.pop(0)[0])
            else:
                move()
            continue
        if held and (len(held) >= 3 or left < 2 or rnd.random() < 0.5):
            key(KEY_UP, held.pop(rnd.randrange(len(held)))[0])
        elif left >= 2:
            letter = rnd.choice([c for c in letters if c not in {h[0] for h in held}])
            key(KEY_DOWN, letter)
            held.append([letter, len(events)])
        else:
            move()
    for letter, _ in held:
        key(KEY_UP, letter)
    mcr.write(out, events)


def expected_key(event):
    """What the observer prints for a macro event: (type, detail, x, y) or a part of it."""
    message, low, high = event[0], event[1], event[2]
    if message == MOUSE_MOVE:
        return ("m", low, high)
    if message in (KEY_DOWN, KEY_UP):
        return ("k", 2 if message == KEY_DOWN else 3, ((low >> 8) & 0xFF) + EVDEV_OFFSET)
    raise SystemExit(f"the soak macro holds message {message:#x}, which it does not watch")


def observed_key(fields):
    kind, detail, x, y = (int(v) for v in fields[:4])
    if kind == 6:
        return ("m", x, y)
    if kind in (2, 3):
        return ("k", kind, detail)
    return ("b", kind, detail)


def ms_diff(a, b):
    """a - b for 32-bit server times, across a wrap."""
    return ((a - b + (1 << 31)) % (1 << 32)) - (1 << 31)


def percentile(sorted_values, q):
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))]


def proc_figures(pid):
    try:
        rss = None
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        return rss, len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None, None


def key_names(codes):
    """X key codes as the letters they are here: "38,40" -> "a(38),d(40)"."""
    if codes in ("none", "?"):
        return codes
    letters = {mcr.US_SCAN[c] + EVDEV_OFFSET: c for c in LETTERS}
    return ",".join(f"{letters[int(c)]}({c})" if int(c) in letters else c for c in codes.split(","))


def server_state(tool):
    try:
        out = subprocess.run([tool], capture_output=True, text=True, timeout=10).stdout.split()
        return int(out[0]), out[1][5:], out[2][8:]
    except (OSError, subprocess.SubprocessError, IndexError, ValueError):
        return None, "?", "?"


class Pass:
    def __init__(self, number):
        self.number = number
        self.matched = 0
        self.lost = 0
        self.extra = 0
        self.base = None
        self.errors = []
        self.drift = None
        self.last_ms = None


class Watcher:
    LOOK = 4  # observed events that must agree before events count as lost
    WINDOW = 5000  # how far ahead a lost stretch is looked for

    def __init__(self, macro_path, pid, state_tool, stop_after):
        macro = read_macro(macro_path)
        self.n = len(macro)
        self.window = min(self.WINDOW, self.n // 2)
        self.keys = [expected_key(e) for e in macro]
        self.stored = [e[3] for e in macro]
        self.lead_in_ms = next(e[3] for e in macro if e[0] != MOUSE_MOVE)
        self.where = {}
        for i, k in enumerate(self.keys):
            self.where.setdefault(k, []).append(i)
        self.pid = pid
        self.state_tool = state_tool
        self.g = 0  # the next expected event, counted over all passes
        self.passes = {}
        self.done = []  # figures of finished passes
        self.buffer = []
        self.started = time.monotonic()
        self.stop_after = stop_after  # seconds: no pass is begun to be watched after this
        self.stopped = False

    def pass_of(self, g):
        p = g // self.n
        if p not in self.passes:
            self.passes[p] = Pass(p + 1)
        return self.passes[p]

    def match(self, g, ms):
        p, i = self.pass_of(g), g % self.n
        if p.base is None:
            p.base = (ms - self.stored[i]) % (1 << 32)
        error = ms_diff(ms, (p.base + self.stored[i]) % (1 << 32))
        p.errors.append(error)
        p.matched += 1
        p.last_ms = ms
        if i == self.n - 1:
            p.drift = error

    def find_ahead(self, key):
        """The next expected index after g where key and the observed events after it fit."""
        positions = self.where.get(key, [])
        if not positions:
            return None
        start = (self.g + 1) % self.n
        j = bisect.bisect_left(positions, start)
        for step in range(len(positions)):
            index = positions[(j + step) % len(positions)]
            c = self.g + 1 + (index - start) % self.n
            if c - self.g > self.window:
                return None
            if all(self.keys[(c + k) % self.n] == self.buffer[k][0] for k in range(1, len(self.buffer))):
                return c
        return None

    def process_one(self):
        key, ms = self.buffer[0]
        if key == self.keys[self.g % self.n]:
            self.match(self.g, ms)
            self.g += 1
        else:
            c = self.find_ahead(key)
            if c is None:
                self.pass_of(self.g).extra += 1
            else:
                for lost in range(self.g, c):
                    self.pass_of(lost).lost += 1
                self.match(c, ms)
                self.g = c + 1
        self.buffer.pop(0)

    def feed(self, key, ms, flush=False):
        if key is not None:
            self.buffer.append((key, ms))
        while not self.stopped and self.buffer and (flush or len(self.buffer) >= self.LOOK):
            self.process_one()
            while self.g >= (len(self.done) + 1) * self.n:
                self.finish(len(self.done))
                if time.monotonic() - self.started >= self.stop_after:
                    self.stopped = True  # what the next pass has shown so far is left out
                    break

    def finish(self, index, partial=False):
        p = self.pass_of(index * self.n)
        state_ms, keys, buttons = server_state(self.state_tool)
        rss, fds = proc_figures(self.pid)
        held = "none" if keys == "none" and buttons == "none" else f"keys {key_names(keys)} buttons {buttons}"
        if state_ms is not None and p.last_ms is not None:
            after = ms_diff(state_ms, p.last_ms)
            if not partial and after >= self.lead_in_ms:
                held += f" (asked {after} ms after the pass: the next one may have pressed keys)"
        absolute = sorted(abs(e) for e in p.errors)
        median = statistics.median(absolute) if absolute else float("nan")
        p99 = percentile(absolute, 0.99) if absolute else None
        lost = p.lost if not partial else (self.g - index * self.n) - p.matched
        sent = self.n if not partial else self.g - index * self.n
        drift = f"{p.drift:+d}" if p.drift is not None else "-"
        minutes = (time.monotonic() - self.started) / 60
        label = f"pass {p.number}" + (" (partial)" if partial else "")
        p99_text = f"{p99}" if p99 is not None else "-"
        rss_text = f"{rss} KiB" if rss is not None else "gone"
        print(f"{label:>11} @{minutes:5.1f} min: seen {p.matched}/{sent} (lost {lost}, extra {p.extra}); "
              f"error median {median:.1f} p99 {p99_text} drift {drift} ms; rss {rss_text} fds {fds}; held {held}",
              flush=True)
        if not partial:
            self.done.append({"lost": p.lost, "extra": p.extra, "p99": p99, "drift": p.drift, "rss": rss, "fds": fds,
                              "held": held != "none"})
            del self.passes[index]

    def summary(self):
        if not self.done:
            print("summary: no pass finished", flush=True)
            return
        first, last = self.done[0], self.done[-1]
        p99s = [d["p99"] for d in self.done if d["p99"] is not None]
        drifts = [abs(d["drift"]) for d in self.done if d["drift"] is not None]
        print(f"summary: {len(self.done)} passes ({len(self.done) * self.n} events sent) in "
              f"{(time.monotonic() - self.started) / 60:.1f} min; lost {sum(d['lost'] for d in self.done)}, "
              f"extra {sum(d['extra'] for d in self.done)}; largest p99 {max(p99s) if p99s else '-'} ms, "
              f"largest |drift| {max(drifts) if drifts else '-'} ms; rss {first['rss']} -> {last['rss']} KiB; "
              f"fds {first['fds']} -> {last['fds']}; passes ending with input held: {sum(d['held'] for d in self.done)}",
              flush=True)


def player_gone(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return any(line.startswith("State:") and "Z" in line.split()[1] for line in status)
    except OSError:
        return True


def watch(macro_path, observed_path, pid, minutes, state_tool):
    pass_seconds = read_macro(macro_path)[-1][3] / 1000
    deadline = minutes * 60
    # The run ends at the end of the pass nearest to the time asked for.
    w = Watcher(macro_path, pid, state_tool, deadline - pass_seconds / 2)
    log = open(observed_path)
    pending = ""
    quiet_since = time.monotonic()
    told_quiet = False
    while not w.stopped:
        chunk = log.read(1 << 16)
        if chunk:
            pending += chunk
            lines = pending.split("\n")
            pending = lines.pop()
            for line in lines:
                fields = line.split()
                if len(fields) == 5:
                    w.feed(observed_key(fields), int(fields[4]))
            quiet_since = time.monotonic()
            told_quiet = False
            continue
        time.sleep(0.05)
        if time.monotonic() - quiet_since > 0.3:
            w.feed(None, None, flush=True)
        if time.monotonic() - quiet_since > 30 and not told_quiet:
            print("no events for 30 s", flush=True)
            told_quiet = True
        gone = player_gone(pid)
        if gone or time.monotonic() - w.started >= deadline + pass_seconds:
            if gone:
                print("the player has ended", flush=True)
            w.feed(None, None, flush=True)
            if not w.stopped and w.g > len(w.done) * w.n:
                w.finish(len(w.done), partial=True)
            break
    w.summary()


def recorded(path):
    events = read_macro(path)
    size = os.path.getsize(path)
    moves = sum(1 for e in events if e[0] == MOUSE_MOVE)
    span = events[-1][3] - events[0][3] if events else 0
    print(f"{len(events)} events ({size} bytes), {moves} of them moves, spanning {span} ms")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 100000)
    elif command == "watch":
        watch(sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5]), sys.argv[6])
    elif command == "recorded":
        recorded(sys.argv[2])
    else:
        raise SystemExit(__doc__)
