#!/usr/bin/env python3
"""Counts of the test command's stages, and the closing line over them.

Every stage ends with one line "STAGE: P passed, S skipped, F failed". This
tool makes that line from a stage's machine-readable results, or finds it in
a stage's log, and adds the lines up:

xml STAGE FILE...   the line for JUnit XML files: CTest's --output-junit and
                    GoogleTest's --gtest_output=xml: alike (a missing or
                    unreadable file counts one failure: the stage did not run
                    to its end)
log STAGE LOG       the stage's own line, the last one in LOG (none: one
                    failure)
step STAGE STATUS   a step that only succeeds or fails, like a build: one
                    passed if STATUS is 0, else one failed
missed STAGE WHY    a stage that could not run: one failure, and why
all STAGES_FILE     prints every stage line of STAGES_FILE, then
                    "all: N passed, N skipped, N failed"; exits with 1 when
                    anything failed (or no stage is there), else 0

A skipped test counts once, as skipped: GoogleTest (1.12) does not count
skipped tests among the passed ones, and neither does CTest.
"""
import re
import sys
import xml.etree.ElementTree as ET

LINE = re.compile(r"^(?P<stage>[^:]+): (?P<p>\d+) passed, (?P<s>\d+) skipped, (?P<f>\d+) failed(?: \((?P<note>.*)\))?$")


def line(stage, passed, skipped, failed, note=""):
    return f"{stage}: {passed} passed, {skipped} skipped, {failed} failed" + (f" ({note})" if note else "")


def count_case(case):
    """'passed', 'skipped' or 'failed' for one <testcase> of CTest or GoogleTest."""
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    status = case.get("status", "run")
    result = case.get("result", "completed")
    # CTest: status run / fail / notrun / disabled, with <skipped> for the last two.
    # GoogleTest: status run / notrun, result completed / skipped / suppressed.
    if status == "fail":
        return "failed"
    if case.find("skipped") is not None or status in ("notrun", "disabled") or result in ("skipped", "suppressed"):
        return "skipped"
    return "passed"


def from_xml(stage, paths):
    counts = {"passed": 0, "skipped": 0, "failed": 0}
    problems = []
    for path in paths:
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as e:
            problems.append(f"no results in {path}: {e.__class__.__name__}")
            counts["failed"] += 1
            continue
        cases = list(root.iter("testcase"))
        if not cases:
            problems.append(f"no test in {path}")
            counts["failed"] += 1
        for case in cases:
            counts[count_case(case)] += 1
    return line(stage, counts["passed"], counts["skipped"], counts["failed"], "; ".join(problems))


def from_log(stage, path):
    found = None
    try:
        with open(path, errors="replace") as log:
            for text in log:
                m = LINE.match(text.strip())
                if m and m["stage"] == stage:
                    found = m
    except OSError:
        return line(stage, 0, 0, 1, f"no log {path}")
    if found is None:
        return line(stage, 0, 0, 1, f"no closing line in {path}")
    return line(stage, found["p"], found["s"], found["f"], found["note"] or "")


def total(path):
    passed = skipped = failed = stages = 0
    with open(path) as lines:
        for text in lines:
            text = text.rstrip("\n")
            m = LINE.match(text)
            if not m:
                continue
            print(text)
            stages += 1
            passed += int(m["p"])
            skipped += int(m["s"])
            failed += int(m["f"])
    if stages == 0:
        failed += 1
    print(line("all", passed, skipped, failed))
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "xml":
        print(from_xml(argv[1], argv[2:]))
    elif len(argv) == 3 and argv[0] == "log":
        print(from_log(argv[1], argv[2]))
    elif len(argv) == 3 and argv[0] == "step":
        print(line(argv[1], 1, 0, 0) if argv[2] == "0" else line(argv[1], 0, 0, 1, f"exit status {argv[2]}"))
    elif len(argv) == 3 and argv[0] == "missed":
        print(line(argv[1], 0, 0, 1, f"not run: {argv[2]}"))
    elif len(argv) == 2 and argv[0] == "all":
        return total(argv[1])
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
