#!/usr/bin/env bash
# End-to-end test of a GDB source: the real quorvel in its own Xvfb server opens the live demo's
# picture through gdbserver attached to the demo (which stops it), with --gdb-resume --auto: the
# status bar names the stub and the running target, and the picture changes on the screen while
# the demo runs. Quitting detaches: the demo runs on without gdbserver.
#
# usage: GdbTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 work=$4

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import gdbserver python3
start_xvfb

private_demo_name
start_demo "$work/demo.txt"
args=$(sed -n 's/^snap-args-picture: //p' "$work/demo.txt")
read -r -a words <<<"$args"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
address=127.0.0.1:$port
gdbserver --attach "$address" "$demo_pid" >"$work/gdbserver.log" 2>&1 &
gdbserver_pid=$!
children+=("$gdbserver_pid")
wait_until 20 grep -q 'Listening on port' "$work/gdbserver.log" || fail "gdbserver did not start: $(cat "$work/gdbserver.log")"
note "gdbserver on $address, attached to the demo (pid $demo_pid)"

QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) \
  "$quorvel" --gdb "$address" --gdb-resume "${words[@]}" --auto >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!
children+=("$quorvel_pid")
wait_until 30 find_frame || fail "the Quorvel window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
wait_until 30 grep -q "^status readOutcome: GDB $address, target running · 262,144 bytes" "$work/quorvel.log" ||
  fail "the picture was not read through the stub: $(grep 'status readOutcome' "$work/quorvel.log" | tail -n2)"
note "$(grep '^status readOutcome: ' "$work/quorvel.log" | tail -n1)"

# The picture's top-left, through the readout of a point inside it.
origin=""
# The document's place depends on the panel's width and on the window's layout: a few points
# across the frame are tried until one is over the picture.
find_origin() {
  local mx my line px py fraction
  for fraction in 40 50 60 70; do
    mx=$((X + WIDTH * fraction / 100)) my=$((Y + HEIGHT / 4))
    xdotool mousemove --sync "$mx" "$my"
    sleep 0.3
    line=$(grep '^status readout: [0-9]*, [0-9]* ' "$work/quorvel.log" | tail -n1) || continue
    [ -n "$line" ] && break
  done
  [ -n "$line" ] || return 1
  px=$(sed 's/^status readout: \([0-9]*\), \([0-9]*\) .*/\1/' <<<"$line")
  py=$(sed 's/^status readout: \([0-9]*\), \([0-9]*\) .*/\2/' <<<"$line")
  origin="$((mx - px)) $((my - py))"
}
wait_until 30 find_origin || fail "no readout over the picture: $(grep 'status' "$work/quorvel.log" | tail -n3)"
read -r ox oy <<<"$origin"
note "the picture is on screen at $ox,$oy"

shot "$work/live-1.ppm"
changed() {
  shot "$work/live-2.ppm"
  "$pixels" differs "$work/live-1.ppm" "$work/live-2.ppm" $((ox + 16)) $((oy + 16)) 224 224
}
wait_until 10 changed || fail "the picture did not change on the screen within 10 s"
note "the picture changes on the screen while the demo runs"

# File > Exit closes the connection with a detach: gdbserver ends, the demo runs on.
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
xdotool key --window "$window" alt+f
sleep 0.2
xdotool key x
ended() { ! kill -0 "$quorvel_pid" 2>/dev/null; }
wait_until 10 ended || fail "quorvel did not end after File > Exit"
wait "$quorvel_pid" || fail "quorvel ended with a failure status: $(tail -n5 "$work/quorvel.log")"
wait_until 10 bash -c "! kill -0 $gdbserver_pid 2>/dev/null" || fail "gdbserver is still attached after quorvel ended"
state=$(sed -n 's/^State:\s*\(.\).*/\1/p' "/proc/$demo_pid/status")
[ "$state" != t ] && [ "$state" != T ] || fail "the demo is left stopped (state $state)"
echo "PASS"
