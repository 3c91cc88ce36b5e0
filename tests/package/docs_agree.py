#!/usr/bin/env python3
"""The manual page and the bash completion tell what the program's --help
tells: the same forms of the command line, the same options with the same
words, the same paragraphs, and the completion offers the same options.

usage: docs_agree.py KESTROW MANPAGE COMPLETION
"""
import os
import re
import subprocess
import sys


def words(text):
    return " ".join(text.split())


def help_text(program, *arguments):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([program, *arguments], env=env, check=True, capture_output=True, text=True).stdout


def parse_help(text):
    """(synopsis lines, [(label, text)], other paragraphs) of --help."""
    synopsis, options, paragraphs = [], [], []
    part = "synopsis"
    for line in text.split("\n"):
        if part == "synopsis":
            if line.startswith(("Usage: ", "       ")):
                synopsis.append(words(line.removeprefix("Usage: ")))
                continue
            part = "text"
        if re.match(r"  --", line):
            label, _, rest = line[2:].partition("  ")
            options.append([label.strip(), rest.strip()])
            part = "options"
        elif part == "options" and line.startswith(" " * 16):
            options[-1][1] = words(options[-1][1] + " " + line)
        elif line.strip():
            if part == "options" or not paragraphs or paragraphs[-1] is None:
                paragraphs.append(line)
                part = "text"
            else:
                paragraphs[-1] += " " + line
        else:
            if paragraphs and paragraphs[-1] is not None:
                paragraphs.append(None)
    return synopsis, [(l, words(t)) for l, t in options], [words(p) for p in paragraphs if p]


def unroff(line):
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def parse_man(text):
    """{section: [lines]} of a manual page, the roff undone."""
    sections, name = {}, None
    for line in text.split("\n"):
        if line.startswith(".SH "):
            name = line[4:].strip('"')
            sections[name] = []
        elif name:
            sections[name].append(line)
    return sections


def man_options(lines):
    options, i = [], 0
    while i < len(lines):
        if lines[i] == ".TP":
            label, text = unroff(lines[i + 1]), []
            i += 2
            while i < len(lines) and not lines[i].startswith("."):
                text.append(unroff(lines[i]))
                i += 1
            options.append((label, words(" ".join(text))))
        else:
            i += 1
    return options


def main():
    program, manpage, completion = sys.argv[1:4]
    failures = []

    def check(what, ok):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    synopsis, options, paragraphs = parse_help(help_text(program, "--help"))
    man = parse_man(open(manpage, encoding="utf-8").read())
    check("--help lists options", len(options) > 5)
    check("the synopsis is --help's", [words(unroff(l)) for l in man["SYNOPSIS"] if l != ".br"] == synopsis)
    got = man_options(man["OPTIONS"])
    check("the options, in order and with their words, are --help's", got == options)
    for a, b in zip(got, options):
        if a != b:
            print(f"  manual page: {a}\n  --help:      {b}")
    prose = words(" ".join(unroff(l) for s in ("DESCRIPTION", "HOTKEYS") for l in man[s] if not l.startswith(".")))
    check("every paragraph of --help is in the manual page", all(p in prose for p in paragraphs))
    edit_help = help_text(program, "--edit", "--help")
    block = man["MACRO TEXT AND EDITS"]
    check("the macro text and edits are what kestrow --edit --help tells",
          [unroff(l) for l in block[block.index(".nf") + 1:block.index(".fi")]] == edit_help.rstrip("\n").split("\n"))

    header = re.match(r'\.TH KESTROW 1 "([^"]*)" "([^"]*)"', open(manpage, encoding="utf-8").read())
    version = help_text(program, "--version").strip()
    check("the manual page has its release's date and the program's version",
          bool(header) and re.fullmatch(r"\d{4}-\d{2}-\d{2}", header.group(1)) is not None and header.group(2) == version)
    statuses = [unroff(l) for l in man.get("EXIT STATUS", [])]
    check("the manual page tells every exit status", all(f"\\fB{n}\\fR" in "\n".join(man.get("EXIT STATUS", []))
                                                         for n in range(4)) and len(statuses) > 4)
    check("the manual page tells the settings, recovery and binding files and the variables it reads",
          all(any(name in unroff(l) for l in man.get(section, [])) for section, name in (
              ("FILES", "kestrow.ini"), ("FILES", "-recovered-"), ("FILES", "mimeapps.list"),
              ("ENVIRONMENT", "XDG_CONFIG_HOME"), ("ENVIRONMENT", "XDG_SESSION_TYPE"))))
    env = dict(os.environ, MANWIDTH="80")
    shown = subprocess.run(["man", "-l", manpage], env=env, capture_output=True, text=True)
    wide = [line for line in subprocess.run(["col", "-b"], input=shown.stdout, capture_output=True,
                                            text=True).stdout.split("\n") if len(line.expandtabs()) > 80]
    check("man shows the page within 80 columns", shown.returncode == 0 and "OPTIONS" in shown.stdout and not wide)
    for line in wide:
        print(f"  {len(line.expandtabs())} columns: {line}")

    script = open(completion, encoding="utf-8").read()
    lists = [set(m.split()) for m in re.findall(r"compgen -W '([^']*)'", script)]
    names = {label.split(" ")[0] for label, _ in options}
    check("the completion offers every option of --help", names in lists)
    edits = set(re.findall(r"\[(--[a-z-]+)", edit_help)) | {"--help"}
    check("... and every edit of kestrow --edit --help after --edit", edits in lists)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
