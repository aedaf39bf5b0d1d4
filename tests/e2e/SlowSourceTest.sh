#!/usr/bin/env bash
# End-to-end test of a slow source beside a live one: the real quorvel in its own Xvfb server
# opens the live demo's picture and, beside it, /dev/urandom as a 16384 x 16384 "B8G8R8A8" image
# (about two seconds a read), both on "auto". The demo's document keeps changing on the screen,
# answers the keyboard's zoom within half a second, and the program quits within a second
# although a read of the slow document is under way.
#
# usage: SlowSourceTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 work=$4

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import
start_xvfb

private_demo_name
start_demo "$work/demo.txt"
args=$(sed -n 's/^snap-args-picture: //p' "$work/demo.txt")
read -r -a words <<<"$args"

QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) \
  "$quorvel" --process "$NAME" "${words[@]}" --auto \
  --new --file /dev/urandom --2d B8G8R8A8 --width 16384 --height 16384 --auto >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!
children+=("$quorvel_pid")
wait_until 30 find_frame || fail "the Quorvel window did not appear"
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
eval "$(xdotool getwindowgeometry --shell "$window")"
note "frame at $X,$Y, $WIDTH x $HEIGHT"

# The demo's document is the first, tiled on the left of the document area: find its picture's
# top-left through the readout of a point inside it.
origin=""
find_origin() {
  local mx=$((X + WIDTH * 45 / 100)) my=$((Y + HEIGHT / 4))
  xdotool mousemove --sync "$mx" "$my"
  sleep 0.3
  local line
  line=$(grep '^status readout: [0-9]*, [0-9]* ' "$work/quorvel.log" | tail -n1) || return 1
  [ -n "$line" ] || return 1
  local px py
  px=$(sed 's/^status readout: \([0-9]*\), \([0-9]*\) .*/\1/' <<<"$line")
  py=$(sed 's/^status readout: \([0-9]*\), \([0-9]*\) .*/\2/' <<<"$line")
  origin="$((mx - px)) $((my - py))"
}
wait_until 30 find_origin || fail "no readout over the demo's picture: $(grep 'status' "$work/quorvel.log" | tail -n3)"
read -r ox oy <<<"$origin"
note "the demo's picture is on screen at $ox,$oy"
wait_until 30 grep -q "^status readOutcome: $NAME (pid $demo_pid) · 262,144 bytes" "$work/quorvel.log" ||
  fail "the demo's document did not read"

# --- the demo's document keeps changing on the screen while the slow one reads ------------------
shot "$work/live-1.ppm"
changed() {
  shot "$work/live-2.ppm"
  "$pixels" differs "$work/live-1.ppm" "$work/live-2.ppm" $((ox + 16)) $((oy + 16)) 224 224
}
wait_until 10 changed || fail "the demo's picture did not change on the screen within 10 s"
sleep 2.5
shot "$work/live-3.ppm"
"$pixels" differs "$work/live-2.ppm" "$work/live-3.ppm" $((ox + 16)) $((oy + 16)) 224 224 ||
  fail "the demo's picture stopped changing"
note "the demo's picture keeps changing"

# --- keyboard zoom: a point right of the 256-pixel picture is covered once zoomed ----------------
# Just right of the picture: the tile is a little wider than the picture (the panel takes more
# of the frame than the document area's half).
tx=$((ox + 262)) ty=$((oy + 100))
shot "$work/before-zoom.ppm"
read -r r g b <<<"$("$pixels" pixel "$work/before-zoom.ppm" "$tx" "$ty")"
[ "$r$g$b" = 255255255 ] || fail "the point beside the picture is not the window's white ($r $g $b)"
xdotool mousemove --sync "$((ox + 100))" "$((oy + 100))" click 1
start=$(date +%s%N)
xdotool key --window "$window" plus
covered() {
  shot "$work/zoomed.ppm"
  read -r r g b <<<"$("$pixels" pixel "$work/zoomed.ppm" "$tx" "$ty")"
  [ "$r$g$b" != 255255255 ]
}
wait_until 5 covered || fail "the zoom never showed"
took=$((($(date +%s%N) - start) / 1000000))
note "zoomed on the screen after $took ms"
[ "$took" -lt 500 ] || fail "the zoom took $took ms to show (at most 500)"

# --- quitting while the slow document reads ------------------------------------------------------
sleep 0.7
start=$(date +%s%N)
xdotool key --window "$window" alt+f
sleep 0.2
xdotool key x
ended() { ! kill -0 "$quorvel_pid" 2>/dev/null; }
wait_until 10 ended || fail "quorvel did not end after File > Exit"
wait "$quorvel_pid" || fail "quorvel ended with a failure status: $(tail -n5 "$work/quorvel.log")"
took=$((($(date +%s%N) - start) / 1000000 - 200))
note "quit after $took ms"
[ "$took" -lt 1000 ] || fail "quitting took $took ms (at most 1000)"
echo "PASS"
