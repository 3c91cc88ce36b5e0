#!/usr/bin/env bash
# The tests whose outcome depends on permissions, run as an ordinary user
# (root may read and write any file): a read-only macro, the modes of the
# files the program writes, a file that may not be replaced, the names a
# recording holds, and the session's window, whose files are the person's
# alone. Creates the user "kestrowtest" when
# there is none; two checkouts share that user, each with its own scratch
# folder, and create it in turn. Ends with one line:
# "ordinary user: N passed, N skipped, N failed".
# usage: run_as_user.sh LINUX_BUILD
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
user=kestrowtest
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo flock /run/lock/kestrow-user.lock sh -c "id '$user' >/dev/null 2>&1 || useradd -m '$user'"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-user.XXXXXX")
chmod 777 "$scratch"
$sudo setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups \
  env -i HOME="$scratch" TMPDIR="$scratch" PATH=/usr/bin:/bin \
  "$build/tests/kestrow_tests" \
  --gtest_filter='FaultTest.AReadOnlyMacroFilePlays:MacroFileIoTest.*:MacroTextEditTest.TheSavedText*:MainFormTest.AStopThatCannotWrite*:CommandLineRunTest.ASecondRecording*:SessionWindowTest.*' \
  --gtest_output="xml:$scratch/results.xml"
code=$?
python3 "$here/tools/results.py" xml "ordinary user" "$scratch/results.xml"
rm -rf "$scratch"
exit $code
