#!/usr/bin/env python3
"""Checks of the kernel-input tests in the virtual machine (vm_tests.sh).

gtest STAGE XML            one "ok:"/"FAILED:" line per GoogleTest case
record PLAN_LOG MACRO WATCH_LOG
                           the recorded macro holds exactly what the person
                           did (vm_tool person's log), in order, with the
                           times the kernel gave them; its moves are the
                           positions Kestrow's pointer was set to (the
                           watcher's log), from the centre
play MACRO WATCH_LOG LIBINPUT_LOG
                           what Kestrow's devices sent for the macro, as
                           read from them and as libinput saw it
held WATCH_LOG             Kestrow's keyboard had nothing down when it went
seat MACRO KEYS_LOG [TABLE]
                           two keyboards holding Shift record as one, keys
                           past 127 are recorded, a held key's repeats are
                           the repeated presses (noted in TABLE, the held
                           keys' table: "RECORDED_ON PLAYED_ON PRESSES TYPED")
keyboard DEVICES           Kestrow's keyboard (in /proc/bus/input/devices)
                           has every key of the table
typed FILE TEXT [LABEL]    what a Wayland program got, without the control
                           bytes of the chords (C0 but CR, TAB, BS; ESC), is
                           TEXT (Python escapes) byte for byte
clicks WAYLAND_LOG MACRO [LABEL]
                           the program's protocol log has a left press at
                           each of the macro's left-down positions
landed WAYLAND_LOG MACRO X Y W H LABEL
                           the macro's left clicks on the output at X,Y (W
                           by H) are the presses its program got
held-recorded PLAN_LOG MACRO DELAY RATE TYPED LABEL
                           a held A recorded under a compositor's repeat
hold FILE MACRO LABEL [exact]
                           FILE holds as many a as MACRO presses A (within
                           one, or exactly)
count FILE CHAR MACRO LABEL [TABLE RECORDED_ON [SKIP]]
                           FILE, after its first SKIP bytes, holds CHAR as
                           often as MACRO presses A (noted in TABLE)
timing-macro OUT [COUNT]   400 (COUNT) absolute moves, gaps of 1 to 20 ms
timing MACRO KESTROW_LOG LOOP_LOG [LABEL]
                           prints how late the moves came by the kernel's
                           time stamps for Kestrow and the plain loop, and
                           how late Kestrow's first one was
Each check prints "ok: NAME" or "FAILED: NAME: why".
"""
import os
import random
import re
import statistics
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import mcr  # noqa: E402

SCREEN = (1024, 768)
# evdev code: (scan code, extended) for the keys the person uses.
SCAN = {1: (0x01, False), 29: (0x1D, False), 30: (0x1E, False), 42: (0x2A, False), 48: (0x30, False),
        54: (0x36, False), 97: (0x1D, True), 100: (0x38, True), 103: (0x48, True), 105: (0x4B, True),
        106: (0x4D, True), 108: (0x50, True), 119: (0x45, False),
        # Keys no PC keyboard has (Linefeed, Macro, keypad plus-minus, Scale):
        # 0x80 + the code's low seven bits.
        101: (0xE5, False), 112: (0xF0, False), 118: (0xF6, False), 120: (0xF8, False)}
EVDEV_OF_SCAN = {v: k for k, v in SCAN.items()}
BUTTONS = {272: "left", 273: "right", 274: "middle", 275: "x1", 276: "x2"}
MESSAGES = {0x201: "down left", 0x202: "up left", 0x204: "down right", 0x205: "up right", 0x207: "down middle",
            0x208: "up middle"}


def check(name, ok, why=""):
    print(f"ok: {name}" if ok else f"FAILED: {name}: {why}")
    return ok


def gtest(stage, path):
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as e:
        check(stage, False, f"no results ({e.__class__.__name__})")
        return
    if not cases:
        check(stage, False, "no test ran")
    for case in cases:
        name = f"{stage} {case.get('name')}"
        failure = case.find("failure")
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            print(f"skipped: {name}")
        else:
            check(name, failure is None, (failure.get("message", "") if failure is not None else "")[:400])


def describe(e):
    """A record as the person's words: 'down 1e', 'down 48 ext', 'down left', 'wheel 120'."""
    if e.message in (mcr.KEY_DOWN, mcr.KEY_UP, mcr.SYS_KEY_DOWN, mcr.SYS_KEY_UP):
        d = "down" if e.message in (mcr.KEY_DOWN, mcr.SYS_KEY_DOWN) else "up"
        return f"{d} {(e.low >> 8) & 0xFF:x}" + (" ext" if e.high & 0x8000 else "")
    if e.message in MESSAGES:
        return MESSAGES[e.message]
    if e.message in (mcr.X_BUTTON_DOWN, mcr.X_BUTTON_UP):
        return ("down" if e.message == mcr.X_BUTTON_DOWN else "up") + f" x{e.hwnd}"
    if e.message == 0x20A:
        return f"wheel {e.hwnd - (1 << 32) if e.hwnd >= 1 << 31 else e.hwnd}"
    if e.message == 0x20E:
        return f"hwheel {e.hwnd - (1 << 32) if e.hwnd >= 1 << 31 else e.hwnd}"
    return None


def person(plan_log):
    """What the person did: (ms, words) in order, moves left out."""
    done = []
    for line in open(plan_log):
        parts = line.split()
        if len(parts) < 2:
            continue
        ms, what, args = float(parts[0]), parts[1], [int(a) for a in parts[2:] if re.fullmatch(r"-?\d+", a)]
        if what == "key":
            scan, ext = SCAN[args[0]]
            done.append((ms, f"{'down' if args[1] else 'up'} {scan:x}" + (" ext" if ext else "")))
        elif what == "button":
            done.append((ms, f"{'down' if args[1] else 'up'} {BUTTONS[args[0]]}"))
        elif what in ("wheel", "hwheel"):
            done.append((ms, f"{what} {args[0] * 120}"))
    return done


def watched(path, prefix):
    """From a watcher's log: the frames of devices named `prefix`...: (seconds, device, events) at each report,
    and the positions the pointer was set to, in order."""
    frames, pending, position, positions = [], {}, [None, None], []
    for line in open(path):
        parts = line.split()
        if len(parts) < 5 or not re.fullmatch(r"\d+\.\d+", parts[0]):
            continue
        t, value, code, typ = float(parts[0]), int(parts[-1]), int(parts[-2]), int(parts[-3])
        device = " ".join(parts[1:-3])
        if not device.startswith(prefix):
            continue
        if typ == 0 and code == 0:
            events = pending.pop(device, [])
            frames.append((t, device, events))
            if any(e[0] == 3 for e in events):
                positions.append(tuple(position))
            continue
        pending.setdefault(device, []).append((typ, code, value))
        if typ == 3 and code in (0, 1):
            position[code] = value
    return frames, positions


def record(plan_log, macro, watch_log, keyboard_log):
    events = mcr.read(macro)
    done = person(plan_log)
    got = [(e.time, describe(e)) for e in events if describe(e)]
    ok = check("record: the file holds the person's keys, buttons and wheels in order",
               bool(done) and [w for _, w in got] == [w for _, w in done],
               f"\n  recorded {[w for _, w in got]}\n  done     {[w for _, w in done]}")
    # The kernel's times, as a reader of the person's keyboard had them: the
    # same gaps to the millisecond.
    stamps = [t * 1000.0 for t, _, evs in watched(keyboard_log, "Test person keyboard")[0]
              if any(e[0] == 1 and e[2] in (0, 1) for e in evs)]
    keys = [t for t, w in got if not w.startswith(("wheel", "hwheel")) and w.split()[1] not in BUTTONS.values()]
    if ok and len(stamps) == len(keys) and keys:
        worst = max(abs((keys[i] - keys[0]) - (stamps[i] - stamps[0])) for i in range(len(keys)))
        check("record: the times are the kernel's, counted from the start", worst <= 1.001 and keys[0] > 0,
              f"off by up to {worst:.2f} ms; the first at {keys[0]} ms")
    elif ok:
        check("record: the times are the kernel's", False, f"{len(stamps)} key times read, {len(keys)} recorded")
    shifted = [e for e in events if e.message in (mcr.KEY_DOWN, mcr.SYS_KEY_DOWN) and (e.low >> 8) & 0xFF == 0x1E]
    check("record: Shift+A is the key A with its virtual key", bool(shifted) and shifted[0].vk == ord("A"),
          f"{shifted}")
    _, positions = watched(watch_log, "Kestrow pointer")
    moves = [(e.low, e.high) for e in events if e.message == mcr.MOUSE_MOVE]
    centre = (SCREEN[0] // 2, SCREEN[1] // 2)
    check("record: the pointer starts at the centre of the screen", bool(positions) and positions[0] == centre,
          f"first position {positions[:1]}")
    check("record: the moves are the positions Kestrow set", len(moves) >= 3 and moves == positions[1:],
          f"\n  recorded {moves}\n  set      {positions[1:]}")
    where, clicks = None, []
    for e in events:
        if e.message == mcr.MOUSE_MOVE:
            where = (e.low, e.high)
        elif e.message == 0x201:
            clicks.append(((e.low, e.high), where))
    check("record: a click is where the pointer was", bool(clicks) and all(c == w for c, w in clicks),
          f"clicks and the moves before them: {clicks}")


def play(macro, watch_log, libinput_log):
    events = mcr.read(macro)
    frames, positions = watched(watch_log, "Kestrow")
    expected, sent = [], []
    for e in events:
        d = describe(e)
        if d and not d.startswith(("wheel", "hwheel")):
            expected.append(d)
        elif d:
            expected.append(d)
    for _, device, evs in frames:
        for typ, code, value in evs:
            if typ == 1 and code in BUTTONS:
                sent.append(f"{'down' if value else 'up'} {BUTTONS[code]}")
            elif typ == 1 and value in (0, 1):
                scan, ext = SCAN.get(code, (code, False))
                sent.append(f"{'down' if value else 'up'} {scan:x}" + (" ext" if ext else ""))
            elif typ == 2 and code in (11, 12):  # the high-resolution wheels
                sent.append(f"{'wheel' if code == 11 else 'hwheel'} {value}")
    check("play: Kestrow's devices send the very keys, buttons and wheels", bool(expected) and sent == expected,
          f"\n  sent     {sent}\n  expected {expected}")
    moves = []
    for e in events:
        if e.message >= 0x200 and e.message <= 0x20E and (not moves or moves[-1] != (e.low, e.high)):
            moves.append((e.low, e.high))
    check("play: the pointer goes to each recorded position", bool(moves) and positions == moves,
          f"\n  set      {positions}\n  recorded {moves}")
    names, seen = {}, {"keys": 0, "buttons": 0, "wheel": 0, "kestrow-read": 0}
    for line in open(libinput_log, errors="replace"):
        m = re.match(r"\s*-?(event\d+)\s+DEVICE_ADDED\s+(.*?)\s{2,}", line)
        if m:
            names[m.group(1)] = m.group(2)
            continue
        m = re.match(r"\s*-?(event\d+)\s+(\w+)", line)
        if not m or not names.get(m.group(1), "").startswith("Kestrow"):
            continue
        kind = m.group(2)
        seen["keys"] += kind == "KEYBOARD_KEY"
        seen["buttons"] += kind == "POINTER_BUTTON"
        seen["wheel"] += kind == "POINTER_SCROLL_WHEEL"
    want_keys = sum(1 for w in expected if w.split()[1] not in BUTTONS.values() and not w.startswith(("wheel", "hwheel")))
    want_buttons = sum(1 for w in expected if w.split()[1] in BUTTONS.values())
    check("play: libinput takes Kestrow's keyboard and pointer like any other",
          want_keys > 0 and want_buttons > 0 and seen["keys"] == want_keys and seen["buttons"] == want_buttons and seen["wheel"] >= 1,
          f"libinput saw {seen}, expected {want_keys} keys and {want_buttons} buttons")


def held(watch_log, name):
    gone = [line.split()[-1] for line in open(watch_log) if line.startswith("gone Kestrow keyboard")]
    check(name, bool(gone) and all(g == "0" for g in gone), f"Kestrow's keyboard went with {gone or 'no end seen'} keys down")


def timing_macro(out, count=400):
    rnd = random.Random(20261216)
    t, events = 0, []
    for i in range(count):
        if i:
            t += rnd.randint(1, 20)
        events.append((mcr.MOUSE_MOVE, 100 + i % 800, 100 + i // 800, t))
    mcr.write(out, events)


def lateness(macro, log, prefix):
    due = {(e.low, e.high): e.time for e in mcr.read(macro)}
    frames, _ = watched(log, prefix)
    arrivals, position = {}, [None, None]
    for t, _, evs in frames:
        for typ, code, value in evs:
            if typ == 3 and code in (0, 1):
                position[code] = value
        arrivals.setdefault(tuple(position), t * 1000.0)
    order = sorted(due, key=lambda k: due[k])
    if not arrivals:
        return None
    # Counted from the start that fits the earliest-seeming event, so that a
    # late first event does not make all the others look early.
    start = min(arrivals[k] - due[k] for k in order if k in arrivals)
    errors = [arrivals[k] - start - due[k] for k in order if k in arrivals]
    return errors, len(errors), len(order)


def figures(errors):
    errors = sorted(errors)
    p99 = errors[min(len(errors) - 1, int(len(errors) * 0.99))]
    return statistics.median(errors), p99, errors[-1]


def timing(macro, kestrow_log, loop_log, label="side by side"):
    rows = {}
    for name, log, prefix in (("Kestrow", kestrow_log, "Kestrow pointer"), ("plain uinput loop", loop_log, "Plain loop")):
        result = lateness(macro, log, prefix)
        if result is None:
            check(f"timing: {name} played the schedule", False, "nothing seen")
            return
        errors, seen, count = result
        median, p99, worst = figures(errors)
        drift = errors[-1] - median
        rows[name] = (median, p99, worst, drift, seen, count, errors[0])
    print(f"timing in the virtual machine, {label} (ms late by the kernel's time stamps, 400 moves, gaps 1-20 ms):")
    print(f"  {'player':<20} {'median':>7} {'p99':>7} {'worst':>7} {'drift':>7} {'first':>7}  seen")
    for name, (median, p99, worst, drift, seen, count, first) in rows.items():
        print(f"  {name:<20} {median:7.2f} {p99:7.2f} {worst:7.2f} {drift:7.2f} {first:7.2f}  {seen}/{count}")
    opened = sum(1 for line in open(kestrow_log) if line.startswith("open Kestrow pointer"))
    print(f"  Kestrow's pointer made {opened} time(s) for the run, before its first move; "
          f"its first move {rows['Kestrow'][6]:.2f} ms late beside the others")
    k, loop = rows["Kestrow"], rows["plain uinput loop"]
    check("timing: every move of the schedule came", k[4] == k[5], f"{k[4]} of {k[5]}")
    # Figures, not a check: an emulated machine shared with other work is no
    # place to pass or fail a schedule by the millisecond.
    met = k[0] <= 1 and k[1] <= 2 and abs(k[3]) <= 2
    print(f"  on target (median <= 1 ms, 99th <= 2 ms, no drift): {'yes' if met else 'no'}; "
          f"Kestrow's 99th {k[1]:.2f} ms beside the plain loop's {loop[1]:.2f} ms "
          f"({'within' if k[1] <= loop[1] + 1 else 'more than'} 1 ms of it)")


KEY_MESSAGES = (mcr.KEY_DOWN, mcr.KEY_UP, mcr.SYS_KEY_DOWN, mcr.SYS_KEY_UP)


def note_held(table, recorded, played, presses, typed):
    """A line of the held keys' table (tests/e2e/held_keys_e2e.sh)."""
    if table:
        with open(table, "a") as f:
            f.write(f"{recorded} {played} {presses} {typed}\n")


def seat(macro, keys_log, table=None):
    got = [describe(e) for e in mcr.read(macro) if e.message in KEY_MESSAGES]
    repeats = 0
    for line in open(keys_log):
        parts = line.split()
        if len(parts) >= 5 and parts[-3:] == ["1", "30", "2"] and " ".join(parts[1:-3]) == "Test person keyboard":
            repeats += 1
    check("record: Shift held on two keyboards is one press and one release (Shift+A, as the compositor types)",
          got[:4] == ["down 2a", "down 1e", "up 1e", "up 2a"], f"{got[:6]}")
    wide = ["64", "76", "30 ext", "72", "59", "73", "21 ext"]  # F13 F24 VolumeUp Hangul KP= Ro Calculator
    check("record: the keys past 127 are recorded (F13, F24, Volume Up, Hangul, keypad =, Ro, Calculator)",
          got[4:4 + 2 * len(wide)] == [f"{d} {k}" for k in wide for d in ("down", "up")], f"{got[4:4 + 2 * len(wide)]}")
    held = got[4 + 2 * len(wide):]
    # The keyboard repeats at 660 ms, then every 40 ms: 21 times before the
    # release at 1500 ms (vm_tool's hold).
    check(f"record: a 1.5 s hold is its press and the keyboard's {repeats} repeats, then the release",
          repeats == 21 and held == ["down 1e"] * (1 + repeats) + ["up 1e"],
          f"{len(held)} records: {held[:3]}...{held[-2:]}")
    # What the kernel's device sent is what the hold typed.
    note_held(table, "kernel", "kernel", held.count("down 1e"), 1 + repeats)


def made(macro, plan_log):
    """A key typed while Kestrow's devices are being made, then one after."""
    found = any("waitname Kestrow keyboard" in line and "not found" not in line for line in open(plan_log))
    got = [describe(e) for e in mcr.read(macro) if e.message in KEY_MESSAGES]
    check("record: a key typed while Kestrow's devices are being made is recorded, before the next",
          found and got == ["down 1e", "up 1e", "down 30", "up 30"],
          f"{got}" if found else "Kestrow's keyboard never came")


# The key codes of the evdev table (platform/linux/evdev_keys.cpp): every
# code below 256 but 84, which names no key; those no PC keyboard has
# (KEY_LINEFEED, KEY_MACRO, the brightness keys...) among them.
TABLE = set(range(1, 256)) - {84}


def keyboard(devices):
    bits, name = None, None
    for line in open(devices):
        if line.startswith("N: Name="):
            name = line.strip()[len('N: Name="'):-1]
        elif line.startswith("B: KEY=") and name == "Kestrow keyboard":
            words = line.strip()[len("B: KEY="):].split()
            bits = 0
            for word in words:
                bits = (bits << 64) | int(word, 16)
    if not check("play: Kestrow's keyboard is in the kernel's list", bits is not None, "not found"):
        return
    has = {code for code in range(1, 256) if bits >> code & 1}
    check(f"play: Kestrow's keyboard has every key of the table ({len(TABLE)}: F13-F24, media, browser, keypad, "
          "language keys, those no PC keyboard has)", TABLE <= has, f"missing {sorted(TABLE - has)}")


def printable(data):
    """The bytes typed, without the control bytes and escapes the chords make; Backspace as DEL."""
    return bytes(0x7F if b == 0x08 else b for b in data if b >= 0x20 or b in (0x08, 0x09, 0x0D))


def typed(path, text, label="wayland"):
    want = text.encode().decode("unicode_escape").encode("latin-1")
    try:
        got = printable(open(path, "rb").read())
    except OSError as e:
        got = f"({e.__class__.__name__})".encode()
    check(f"{label}: the program got the text byte for byte ({want!r})", got == want, f"got {got!r}")


POINTER = re.compile(r"wl_pointer[@#]\d+\.(enter|motion|button)\((.*)\)")


def presses(log):
    """The left presses in a client's WAYLAND_DEBUG log, at their surface positions."""
    at, found = None, []
    for line in open(log, errors="replace"):
        if "->" in line:
            continue
        m = POINTER.search(line)
        if not m:
            continue
        args = [a.strip() for a in m.group(2).split(",")]
        if m.group(1) == "enter":
            at = (round(float(args[2])), round(float(args[3])))
        elif m.group(1) == "motion":
            at = (round(float(args[1])), round(float(args[2])))
        elif args[2] == "272" and args[3] == "1":
            found.append(at)
    return found


def clicks(log, macro, label="wayland"):
    want = [(e.low, e.high) for e in mcr.read(macro) if e.message == 0x201]
    got = presses(log)
    check(f"{label}: the clicks land at the recorded positions {want}", bool(want) and got == want, f"the program got {got}")


def landed(log, macro, x, y, w, h, label):
    """The macro's left clicks on the output at X,Y (W by H) are where the program there got its presses, in its
    own surface's coordinates (the program fills the output)."""
    x, y, w, h = int(x), int(y), int(w), int(h)
    want = [(e.low - x, e.high - y) for e in mcr.read(macro)
            if e.message == 0x201 and x <= e.low < x + w and y <= e.high < y + h]
    got = presses(log)
    check(f"{label}: the clicks on the output at {x},{y} land there, at {want}", bool(want) and got == want,
          f"the program there got {got}")


def hold(path, macro, label, exact=False):
    """A held A: the program typed as many as the macro presses A (within one while recording: the program's
    repeat timer and the recording's run from the same press, a moment apart)."""
    want = sum(1 for e in mcr.read(macro) if e.message == mcr.KEY_DOWN and (e.low >> 8) & 0xFF == 0x1E)
    got = open(path, "rb").read().count(b"a") if os.path.exists(path) else -1
    near = got == want if exact else abs(got - want) <= 1
    check(f"{label}: the macro presses A {want} times, the program typed {got}", want > 10 and near,
          f"typed {got}, {want} in the macro")


def held_recorded(plan_log, macro, delay, rate, typed_file, label):
    """A held A recorded under a compositor: the macro's presses are the compositor's schedule over the hold (the
    press, a repeat after DELAY ms and then RATE a second until the release, by the person's log), within one;
    what the program typed meanwhile is told (a program that falls behind types fewer)."""
    times = {}
    for line in open(plan_log):
        parts = line.split()
        if len(parts) >= 4 and parts[1:4] in (["key", "30", "1"], ["key", "30", "0"]):
            times.setdefault(parts[3], float(parts[0]))
    delay, rate = int(delay), int(rate)
    held = times.get("0", 0) - times.get("1", 0)
    due = 1 + sum(1 for k in range(10000) if delay + k * 1000 / rate < held)
    want = sum(1 for e in mcr.read(macro) if e.message == mcr.KEY_DOWN and (e.low >> 8) & 0xFF == 0x1E)
    typed = open(typed_file, "rb").read().count(b"a") if os.path.exists(typed_file) else -1
    check(f"{label}: the macro presses A {want} times, as the compositor repeats a {held:.0f} ms hold "
          f"({due}; the program typed {typed})", held > 1000 and abs(want - due) <= 1, f"{want} in the macro, {due} due")


def count(path, char, macro, label, table=None, recorded=None, skip=0):
    """The characters after the first SKIP bytes of FILE."""
    want = sum(1 for e in mcr.read(macro) if e.message == mcr.KEY_DOWN and (e.low >> 8) & 0xFF == 0x1E)
    got = open(path, "rb").read()[int(skip):].count(char.encode()) if os.path.exists(path) else -1
    check(f"{label}: {want} presses of A type {want} characters", got == want and want > 20, f"typed {got}")
    if recorded:
        note_held(table, recorded, "kernel", want, got)


CHECKS = {"gtest": gtest, "record": record, "play": play, "held": held, "timing-macro": timing_macro,
          "timing": timing, "seat": seat, "keyboard": keyboard, "typed": typed, "clicks": clicks,
          "count": count, "made": made, "landed": landed, "held-recorded": held_recorded, "hold": lambda p, m, l, e="": hold(p, m, l, e == "exact")}


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    try:
        CHECKS[command](*args)
    except Exception as e:  # a log or a file that is not there is a failed check, never a silent one
        check(f"{command} {' '.join(os.path.basename(a) for a in args)}", False, f"{e.__class__.__name__}: {e}")
