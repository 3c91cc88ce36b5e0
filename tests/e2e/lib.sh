# Helpers for the end-to-end tests: assertions with a running count, waiting
# for windows, screenshots.
passed=0
failed=0

check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

# Waits up to $2 seconds (default 20) for a visible window named $1; prints its id.
wait_window() {
  local name=$1 timeout=${2:-20} id=""
  for _ in $(seq $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until no visible window is named $1.
wait_gone() {
  local name=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits for a file to exist.
wait_file() {
  local file=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    [ -e "$file" ] && return 0
    sleep 0.1
  done
  return 1
}

# Window position on the screen and size: sets WX WY WW WH. (xwininfo gives
# absolute positions also for windows a window manager has framed.)
geometry() {
  local info
  info=$(xwininfo -id "$1")
  WX=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  WY=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WW=$(echo "$info" | sed -n 's/.*Width: *//p')
  WH=$(echo "$info" | sed -n 's/.*Height: *//p')
}

shot() {  # shot NAME: a screenshot of the whole display into $SHOTS
  [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png" 2>/dev/null || true
}

summary() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
