#!/usr/bin/env bash
# The tests whose outcome depends on permissions, run as an ordinary user
# (root may read and write any file). Creates the user "kestrowtest" when
# there is none. Ends with one line: "ordinary user: N passed, N failed".
# usage: run_as_user.sh LINUX_BUILD
set -u
build=$(cd "$1" && pwd)
user=kestrowtest
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
id "$user" >/dev/null 2>&1 || $sudo useradd -m "$user"
scratch=$(mktemp -d /tmp/kestrow-user.XXXXXX)
chmod 777 "$scratch"
$sudo setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups \
  env -i HOME="$scratch" TMPDIR="$scratch" PATH=/usr/bin:/bin \
  "$build/tests/kestrow_tests" --gtest_filter='FaultTest.AReadOnlyMacroFilePlays' 2>&1 | tee "$scratch/log"
passed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\./\1/p' "$scratch/log" | tail -1)
failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:/\1/p' "$scratch/log" | tail -1)
[ -z "$passed$failed" ] && failed=1
rm -rf "$scratch"
echo "ordinary user: ${passed:-0} passed, ${failed:-0} failed"
[ "${failed:-0}" -eq 0 ]
