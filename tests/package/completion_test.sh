#!/usr/bin/env bash
# The bash completion, sourced into bash and asked as <Tab> asks it.
# usage: completion_test.sh COMPLETION_SCRIPT
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d /tmp/kestrow-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.mcr "b b.mcr" LOGIN.MCR notes.txt
mkdir sub folder.mcr
. "$script"
failed=0

# complete LINE: the sorted completions of LINE's last word, one a line.
complete() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1 COMP_POINT=${#1}
  COMPREPLY=()
  _kestrow
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|'
}
expect() {  # expect LINE COMPLETIONS ("|" between them, sorted)
  local got
  got=$(complete "$1")
  if [ "$got" = "$2" ]; then
    echo "ok   '$1' -> $2"
  else
    echo "FAIL '$1' -> '$got', not '$2'"
    failed=$((failed + 1))
  fi
}

expect "kestrow --pl" "--play"
expect "kestrow --st" "--stop-on-input"
expect "kestrow --play --speed 2 --rep" "--repeat"
expect "kestrow --re" "--record|--repeat"
expect "kestrow --play " "LOGIN.MCR|a.mcr|b b.mcr|folder.mcr|sub"
expect "kestrow --play a" "a.mcr"
expect "kestrow --play L" "LOGIN.MCR"
expect "kestrow --backend " "evdev|x11"
expect "kestrow --play --speed " "0.25|0.5|1|2|4|8"
expect "kestrow --play --repeat " ""
expect "kestrow --compile " "LOGIN.MCR|a.mcr|b b.mcr|folder.mcr|notes.txt|sub"
expect "kestrow --edit --t" "--thin-moves|--trim"
expect "kestrow --edit --cut 0-10 --max-pause 5 --h" "--help"
expect "kestrow -- --pl" ""
expect "kestrow --version " ""
echo "$failed failed"
[ "$failed" = 0 ]
