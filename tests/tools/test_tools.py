#!/usr/bin/env python3
"""Tests of the test command's own tools: the stage counts and the closing
line (results.py), the macro record codec (mcr.py), the glyphs of a
screenshot's text (glyphs.py), the end-to-end helpers that act on windows
(tests/e2e/lib.sh), and what the benchmark scripts say of themselves beside
what docs/benchmarks.md says of them.

usage: test_tools.py   (ends with "tools: N passed, N skipped, N failed")
"""
import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glyphs  # noqa: E402
import mcr  # noqa: E402
import results  # noqa: E402

# What GoogleTest 1.12 writes for a passed, a skipped, a failed and a disabled
# test (its summary says "PASSED 1", "SKIPPED 1", "FAILED 1").
GTEST_XML = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="1" errors="0" name="AllTests">
  <testsuite name="A" tests="4" failures="1" disabled="1" skipped="1" errors="0">
    <testcase name="Pass" status="run" result="completed" classname="A" />
    <testcase name="Skip" status="run" result="skipped" classname="A"><skipped message="why"/></testcase>
    <testcase name="Fail" status="run" result="completed" classname="A"><failure message="1 != 2"/></testcase>
    <testcase name="DISABLED_Off" status="notrun" result="suppressed" classname="A" />
  </testsuite>
</testsuites>
"""
# What CTest's --output-junit writes for the same tests found by gtest_discover_tests.
CTEST_XML = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="4" failures="1" disabled="1" skipped="1">
  <testcase name="A.Pass" classname="A.Pass" status="run"><system-out>[  PASSED  ] 1 test.</system-out></testcase>
  <testcase name="A.Skip" classname="A.Skip" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/></testcase>
  <testcase name="A.Fail" classname="A.Fail" status="fail"><failure message="Failed"/></testcase>
  <testcase name="A.DISABLED_Off" classname="A.DISABLED_Off" status="disabled"><skipped message="Disabled"/></testcase>
</testsuite>
"""


class ResultsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_each_test_counts_once_in_both_xml_forms(self):
        for name, text in (("gtest.xml", GTEST_XML), ("ctest.xml", CTEST_XML)):
            with self.subTest(name):
                self.assertEqual(results.from_xml("unit", [self.file(name, text)]),
                                 "unit: 1 passed, 2 skipped, 1 failed")

    def test_results_that_are_not_there_fail_the_stage(self):
        cases = [
            ("missing file", os.path.join(self.dir.name, "none.xml")),
            ("cut-off file", self.file("cut.xml", GTEST_XML[:200])),
            ("no test ran", self.file("empty.xml", '<testsuites tests="0"></testsuites>')),
        ]
        for what, path in cases:
            with self.subTest(what):
                self.assertRegex(results.from_xml("unit", [path]), r"^unit: 0 passed, 0 skipped, 1 failed \(.+\)$")

    def test_a_stage_line_is_the_last_of_its_stage_in_the_log(self):
        log = self.file("e2e.log", "linux end-to-end: 9 passed, 9 skipped, 9 failed\nok: x\n"
                                   "other: 5 passed, 0 skipped, 0 failed\n"
                                   "linux end-to-end: 3 passed, 1 skipped, 0 failed\nFAILED: y\n")
        self.assertEqual(results.from_log("linux end-to-end", log), "linux end-to-end: 3 passed, 1 skipped, 0 failed")
        self.assertRegex(results.from_log("fuzzing", log), r"^fuzzing: 0 passed, 0 skipped, 1 failed \(.+\)$")
        self.assertRegex(results.from_log("fuzzing", log + ".none"), r"^fuzzing: 0 passed, 0 skipped, 1 failed \(.+\)$")

    def closing(self, lines):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = results.total(self.file("stages.txt", "".join(line + "\n" for line in lines)))
        return out.getvalue().splitlines()[-1], status

    def test_the_closing_line_adds_up_the_stages(self):
        cases = [
            (["a: 1 passed, 0 skipped, 0 failed", "b: 10 passed, 2 skipped, 0 failed"],
             "all: 11 passed, 2 skipped, 0 failed", 0),
            (["a: 1 passed, 0 skipped, 0 failed", "b: 0 passed, 0 skipped, 1 failed (not run: the build failed)"],
             "all: 1 passed, 0 skipped, 1 failed", 1),
            ([], "all: 0 passed, 0 skipped, 1 failed", 1),
        ]
        for lines, expected, status in cases:
            with self.subTest(lines=lines):
                self.assertEqual(self.closing(lines), (expected, status))


class McrTest(unittest.TestCase):
    def test_records_round_trip_and_a_partial_record_is_not_one(self):
        events = [(0x100, 0x2D58, 1, 30), (0x200, 0xFFFFFFFF, 7, 60, 0x1234)]
        data = b"".join(mcr.pack(*e) for e in events)
        self.assertEqual(len(data), 2 * mcr.SIZE)
        self.assertEqual(data[:8], bytes.fromhex("00010000582d0000"))  # little-endian words
        self.assertEqual(mcr.unpack(data + b"\x01\x02\x03"),
                         [mcr.Event(0x100, 0x2D58, 1, 30, 0), mcr.Event(0x200, 0xFFFFFFFF, 7, 60, 0x1234)])

    def test_letter_keys_carry_the_us_scan_code(self):
        for char, low in (("x", 0x2D58), ("A", 0x1E41), ("1", 0x0231), ("0", 0x0B30)):
            with self.subTest(char):
                self.assertEqual(mcr.key_param(char), low)


class GlyphsTest(unittest.TestCase):
    # "1:." on white, then highlighted (light ink on a dark row), as P2 text.
    PGM = b"P2\n# a comment\n7 3\n255\n255 0 255 255 255 255 255\n255 0 255 0 255 255 255\n255 0 255 255 255 0 255\n"

    def test_ink_runs_on_any_background_are_the_glyphs(self):
        rows, scale = glyphs.read_pgm(self.PGM)
        self.assertEqual((len(rows), len(rows[0]), scale), (3, 7, 255))
        self.assertEqual(glyphs.glyph_count(rows, scale), 3)
        inverted = [[scale - v for v in row] for row in rows]
        self.assertEqual(glyphs.glyph_count(inverted, scale), 3)
        self.assertEqual(glyphs.glyph_count([[255, 160, 255, 250]], 255), 0, "a grey line is no ink")
        self.assertEqual(glyphs.glyph_count([], 255), 0)

    def test_what_is_no_plain_pgm_is_refused(self):
        for data in (b"P5\n1 1\n255\n\x00", b"P2\n2 2\n255\n0 0 0\n"):
            with self.subTest(data=data):
                self.assertRaises(ValueError, glyphs.read_pgm, data)


class WindowHelpersTest(unittest.TestCase):
    """The helpers of tests/e2e/lib.sh over a stand-in xdotool and xwininfo
    that log what they are asked: a window that is not there fails the
    helper, and nothing is clicked or typed on the screen instead."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.log = os.path.join(self.dir.name, "calls.log")
        for tool, body in (
            ("xdotool", 'echo "xdotool $*" >>"$LOG"\n[ "$1" = search ] && exit 1\nexit 0\n'),
            ("xwininfo", 'echo "xwininfo $*" >>"$LOG"\n'
                         '[ "$2" = 77 ] || { echo "xwininfo: error: No such window" >&2; exit 1; }\n'
                         'printf "  Absolute upper-left X:  10\\n  Absolute upper-left Y:  20\\n'
                         '  Width: 606\\n  Height: 160\\n"\n'),
            ("sleep", "exit 0\n"),
        ):
            path = os.path.join(self.dir.name, tool)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)

    def run_helper(self, command):
        lib = os.path.join(TOP, "tests", "e2e", "lib.sh")
        env = dict(os.environ, PATH=self.dir.name + os.pathsep + os.environ["PATH"], LOG=self.log)
        done = subprocess.run(["bash", "-c", f'. "{lib}"; {command}'], env=env, capture_output=True, text=True)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = f.read().splitlines()
        return done.returncode, calls

    def test_a_window_that_is_not_there_fails_and_nothing_is_clicked(self):
        for command in ('click_main "" 568 10', "click_main 99 568 10", 'pointer_on_main ""', 'geometry ""',
                        'new_macro "" login', 'record_typed ""', "exit_kestrow"):
            with self.subTest(command):
                if os.path.exists(self.log):
                    os.remove(self.log)
                code, calls = self.run_helper(command)
                self.assertNotEqual(code, 0)
                self.assertFalse([c for c in calls if re.match(r"xdotool (mousemove|click|key|type)", c)], calls)

    def test_a_window_that_is_there_is_clicked_in_its_client_area(self):
        code, calls = self.run_helper("click_main 77 568 10")
        self.assertEqual(code, 0)
        self.assertIn("xdotool mousemove 578 61 click 1", calls)  # 20 + 160 - 129 + 10


TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def read(relative):
    with open(os.path.join(TOP, relative), encoding="utf-8") as f:
        return f.read()


class BenchTimingDocsTest(unittest.TestCase):
    def test_the_script_and_the_docs_give_one_time_and_one_load(self):
        script, docs = read("scripts/bench-timing.sh"), read("docs/benchmarks.md")
        header = "".join(line[1:] for line in script.splitlines() if line.startswith("#"))
        minutes = re.findall(r"about (\d+) minutes", re.sub(r"\s+", " ", header))
        documented = re.findall(r"bench-timing\.sh \[ROUNDS\]` \(about (\d+) minutes", re.sub(r"\s+", " ", docs))
        self.assertTrue(minutes and documented, "a time is given in both")
        self.assertEqual(minutes[0], documented[0])
        # The runs load every processor; the docs name that load.
        self.assertIn('cpus=$(nproc)', read("bench/timing/run.sh"))
        named = set(re.findall(r"stress-ng --cpu\s+(\S+?)`", docs))
        self.assertTrue(named, "the docs name the load")
        for load in named:
            self.assertEqual(load, "$(nproc)", "the docs name the load the scripts start")


if __name__ == "__main__":
    outcome = unittest.main(exit=False, verbosity=2).result
    failed = len(outcome.failures) + len(outcome.errors) + len(outcome.unexpectedSuccesses)
    skipped = len(outcome.skipped)
    print(results.line("tools", outcome.testsRun - failed - skipped, skipped, failed))
    sys.exit(1 if failed else 0)
