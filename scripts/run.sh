#!/usr/bin/env bash
# Builds the Linux program and starts it in the current desktop session:
# Wayland (WAYLAND_DISPLAY) or X11 (DISPLAY). Arguments go to the program
# (kestrow --help tells them); --play and --record need no session.
set -euo pipefail
cd "$(dirname "$0")/.."
session=""
[ -n "${DISPLAY:-}" ] && session=x11
[ -n "${WAYLAND_DISPLAY:-}" ] && session=wayland
# The window needs a session; what has an option may not (--play, --record,
# --dump, --help...): the program itself tells when it does.
window=yes
for argument in "$@"; do
  [ "$argument" = -- ] && break
  [[ $argument == --* ]] && window=""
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
cmake -S . -B build-run -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target kestrow
if [ "$session" = wayland ] && [ ! -w /dev/uinput ]; then
  echo "run.sh: a Wayland session: Kestrow plays through /dev/uinput, which you cannot write yet" \
    "(docs/linux.md, Permissions)" >&2
fi
exec build-run/kestrow "$@"
