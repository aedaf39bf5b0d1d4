# Shared by the end-to-end scripts (sourced): the work folder, the child processes, a private
# Xvfb server, screenshots and the demo target. Expects $work and $demo to be set.

# e2e_start TOOL...: ends the test as skipped (status 0) without Xvfb, fails when one of the
# tools is missing, and makes the work folder anew.
e2e_start() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIPPED: Xvfb is not installed (scripts/setup installs xvfb); the end-to-end test did not run."
    exit 0
  fi
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
  rm -rf "$work"
  mkdir -p "$work"
}

children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "screenshots and logs: $work" >&2
  [ -f "$work/quorvel.log" ] && sed 's/^/  quorvel: /' "$work/quorvel.log" >&2
  exit 1
}
note() { echo "-- $*"; }

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds or the time is up.
wait_until() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# X server on a display number of its own choosing; sets DISPLAY for the programs started later.
start_xvfb() {
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/display" 2>"$work/xvfb.log" &
  children+=($!)
  wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  note "Xvfb on $DISPLAY"
}

shot() { import -window root -depth 8 "$1" 2>/dev/null; }

# start_demo LOG [--static]: the demo, until it has printed its settings; sets demo_pid.
start_demo() {
  local log=$1
  shift
  "$demo" "$@" --seconds 600 >"$log" 2>&1 &
  demo_pid=$!
  children+=("$demo_pid")
  wait_until 20 grep -q '^snap-args-picture:' "$log" || fail "quorvel-demo printed no picture settings"
}

# The viewer takes the first process of a given name, so the demo runs under a name of its own
# (a copy of the binary), which no other demo that happens to be running can shadow.
private_demo_name() {
  NAME=quorvel-demo-e2e-$$
  cp "$demo" "$work/$NAME"
  demo=$work/$NAME
}

# find_frame: the frame window's id in $window.
# (A maximised document adds its title to the frame's: "Quorvel - [Document — ...]".)
find_frame() { window=$(xdotool search --onlyvisible --name '^Quorvel( |$)' 2>/dev/null | head -n1) && [ -n "$window" ]; }

# Under AddressSanitizer, strict string checks take libxkbcommon-x11's bounded strndup of an
# unterminated key name for an overflow; that check is left out for the X client.
x_client_asan_options() { echo "${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"; }
