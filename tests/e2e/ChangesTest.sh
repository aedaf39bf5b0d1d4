#!/usr/bin/env bash
# End-to-end test of "show changes": the real quorvel in its own Xvfb server shows the live demo's
# 64 counters (TEXT, 256 bytes) under "auto"; with "show changes" turned on from the View menu,
# the bytes that changed in the last read are drawn in the highlight colour on the screen (the
# low byte of every counter moves each frame) and the unchanged ones are not (the top byte of
# every counter stays 0 for hours), and the status bar counts the changed bytes.
#
# usage: ChangesTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 work=$4

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import
start_xvfb

private_demo_name
start_demo "$work/demo.txt"
args=$(sed -n 's/^snap-args-text: //p' "$work/demo.txt")
BASE=$(sed -n 's/.*--base \([^ ]*\).*/\1/p' <<<"$args")
OFFSET=$(sed -n 's/.*--offset \([^ ]*\).*/\1/p' <<<"$args")
[ -n "$BASE" ] && [ -n "$OFFSET" ] || fail "cannot parse: $args"

QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) \
  "$quorvel" --process "$NAME" --base "$BASE" --offset "$OFFSET" --text --bytes 256 --auto \
  >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!
children+=("$quorvel_pid")
wait_until 30 find_frame || fail "the Quorvel window did not appear"
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
shown() { grep -q "^status readOutcome: $NAME (pid $demo_pid) · 256 bytes at " "$work/quorvel.log"; }
wait_until 30 shown || fail "the counters were not read"

# View > Address Column off, so that the document window shows the grid's 16 cells from its left
# edge; then View > show changes, from the keyboard.
xdotool key --window "$window" alt+v
sleep 0.5
xdotool key --window "$window" a
sleep 0.5
xdotool key --window "$window" alt+v
sleep 0.5
xdotool key --window "$window" c
counted() { grep -q '^status changes: [0-9]* changed bytes in ' "$work/quorvel.log"; }
wait_until 20 counted || fail "the status bar does not count changed bytes: $(grep 'status changes' "$work/quorvel.log" | tail -n1)"
note "$(grep '^status changes: ' "$work/quorvel.log" | tail -n1)"

columns=""
highlighted() {
  shot "$work/changes.ppm" && columns=$("$pixels" highlight-columns "$work/changes.ppm" 2>"$work/pixels.log")
}
wait_until 20 highlighted || fail "no byte is drawn in the highlight colour: $(cat "$work/pixels.log")"
read -r -a amber <<<"$(sed -n 1p <<<"$columns")"
read -r -a white <<<"$(sed -n 2p <<<"$columns")"
note "highlight colour by column: ${amber[*]}"
note "white by column:            ${white[*]}"
for c in 0 4 8 12; do
  [ "${amber[$c]}" -gt 100 ] || fail "column $c (the counters' low bytes) is not drawn in the highlight colour"
done
for c in 3 7 11 15; do
  [ "${amber[$c]}" -eq 0 ] || fail "column $c (the counters' top bytes, unchanged) has ${amber[$c]} highlighted pixels"
  [ "${white[$c]}" -gt 100 ] || fail "column $c does not show its cells as usual"
done
note "changed bytes are drawn in the highlight colour, unchanged ones are not"

kill "$quorvel_pid"
echo "PASS"
