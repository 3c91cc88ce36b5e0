# shellcheck shell=bash
# Starts a private X server (Xvfb) on a display no one else uses: the server
# picks a free number itself (-displayfd) and says which once it accepts
# connections. Sourced by tests/with_display.sh and the end-to-end tests.
#
# XVFB_SCREEN gives the screen's size and depth (1280x1024x24 unless set).
#
# start_xvfb: on success sets DISPLAY (exported) and XVFB_PID and returns 0;
# when no server came up within 20 seconds, says so on stderr and returns 1.
start_xvfb() {
  local ready number
  ready=$(mktemp "${TMPDIR:-/tmp}/kestrow-xvfb.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    number=$(head -1 "$ready" 2>/dev/null)
    [[ $number =~ ^[0-9]+$ ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    echo "no private X display: Xvfb did not start (is it installed, is /tmp/.X11-unix writable?)" >&2
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=:$number
  return 0
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}
