#!/usr/bin/env bash
# Builds the Linux program and starts it in the current desktop session:
# Wayland (WAYLAND_DISPLAY) or X11 (DISPLAY). Arguments go to the program
# (kestrow --help tells them); --play and --record need no session.
#
# The window starts in your home folder, as from the menu, so that File, New
# writes its macros there and not into the checkout; the files named go to
# its playlist by their full names. Its settings are where an installed
# program keeps them ($XDG_CONFIG_HOME/kestrow/kestrow.ini): the program
# keeps a kestrow.ini beside itself where that folder can be written, and
# the build's is a link to yours. The other modes run where you are.
#   KESTROW_RUN_BUILD: the build folder (build-run).
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
top=$(pwd)
build=${KESTROW_RUN_BUILD:-build-run}
session=""
[ -n "${DISPLAY:-}" ] && session=x11
[ -n "${WAYLAND_DISPLAY:-}" ] && session=wayland
# The window needs a session; what has an option may not (--play, --record,
# --dump, --help...): the program itself tells when it does.
window=yes
for argument in "$@"; do
  [ "$argument" = -- ] && break
  [[ $argument == --* || $argument == -h ]] && window=""
done
if [ -z "$session" ] && [ -n "$window" ]; then
  cat >&2 <<'EOF'
run.sh: no desktop session to open Kestrow's window in: neither WAYLAND_DISPLAY
(a Wayland session) nor DISPLAY (an X11 session) is set. Start it from a
terminal of your desktop, or without a window:
  bash scripts/run.sh --play FILE.mcr     bash scripts/run.sh --record FILE.mcr
which work through the kernel's input devices (docs/linux.md).
EOF
  exit 1
fi
# qt6-wayland: the window is a native Wayland client in a Wayland session.
bash scripts/deps.sh cmake make g++ qt6-base-dev qt6-wayland libx11-dev libxtst-dev libxi-dev pkg-config libinput-dev libevdev-dev libudev-dev libwayland-dev libxkbcommon-dev shared-mime-info
cmake -S . -B "$build" -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrow
if [ "$session" = wayland ] && [ ! -w /dev/uinput ]; then
  echo "run.sh: a Wayland session: Kestrow plays through /dev/uinput, which you cannot write yet" \
    "(docs/linux.md, Permissions)" >&2
fi
program=$top/$build/kestrow
[[ $build == /* ]] && program=$build/kestrow
[ -n "$window" ] || { cd "$here"; exec "$program" "$@"; }

# The settings of an installed program: the build's kestrow.ini is a link to
# the person's (one an earlier run kept in the build moves there first).
settings=${XDG_CONFIG_HOME:-$HOME/.config}/kestrow
mkdir -p "$settings"
beside=$(dirname "$program")/kestrow.ini
if [ -f "$beside" ] && [ ! -L "$beside" ]; then
  if [ -e "$settings/kestrow.ini" ]; then mv "$beside" "$beside.old"; else mv "$beside" "$settings/kestrow.ini"; fi
fi
ln -sfn "$settings/kestrow.ini" "$beside"
# The files named, by their full names, for the window that starts at home.
files=()
for argument in "$@"; do
  if [[ $argument == /* || $argument == -- ]]; then files+=("$argument"); else files+=("$here/$argument"); fi
done
cd "$HOME"
exec "$program" "${files[@]}"
