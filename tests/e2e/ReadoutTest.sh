#!/usr/bin/env bash
# End-to-end test of the status bar: the real quorvel in its own Xvfb server opens the static
# demo picture from its command line; with the mouse over image pixel (100, 50) the readout names
# that position, its bytes and its address; when the demo is killed while "auto" is ticked, the
# read outcome names the failure within two ticks and the picture stays. The status fields are
# read from quorvel's standard error (QUORVEL_STATUS_TRACE).
#
# usage: ReadoutTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 work=$4

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import
start_xvfb

private_demo_name
start_demo "$work/demo.txt" --static
args=$(sed -n 's/^snap-args-picture: //p' "$work/demo.txt")
arg() { sed -n "s/.*--$1 \([^ ]*\).*/\1/p" <<<"$args"; }
BASE=$(arg base) OFFSET=$(arg offset) WIDTH=$(arg width) HEIGHT=$(arg height) FORMAT=$(arg 2d)
[ -n "$BASE" ] && [ -n "$OFFSET" ] && [ -n "$FORMAT" ] || fail "cannot parse: $args"

# --- the picture, opened from the command line, read once a second ------------------------------
QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) \
  "$quorvel" --process "$NAME" --base "$BASE" --offset "$OFFSET" --2d "$FORMAT" --width "$WIDTH" \
  --height "$HEIGHT" --auto >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!
children+=("$quorvel_pid")
wait_until 30 find_frame || fail "the Quorvel window did not appear"
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
origin=""
find_picture() { shot "$work/picture.ppm" && origin=$("$pixels" find-static "$work/picture.ppm" 2>"$work/find.log"); }
wait_until 30 find_picture || fail "the view does not show the demo picture: $(cat "$work/find.log")"
read -r px py <<<"$origin"
note "the picture is on screen at $px,$py"
grep -q "^status readOutcome: $NAME (pid $demo_pid) · 262,144 bytes at " "$work/quorvel.log" ||
  fail "the read outcome does not name the demo and the bytes read"

# --- the readout of image pixel (100, 50) -------------------------------------------------------
address=$(printf '0x%X' $((0x$BASE + OFFSET + 50 * WIDTH * 4 + 100 * 4)))
expected="status readout: 100, 50 · 64 32 56 FF · B 100 G 50 R 86 A 255 · $address"
xdotool mousemove --sync $((px + 100)) $((py + 50))
readout_shown() { grep -qxF "$expected" "$work/quorvel.log"; }
wait_until 10 readout_shown || fail "the readout is not \"${expected#status readout: }\": $(grep 'status readout' "$work/quorvel.log" | tail -n1)"
note "the readout names (100, 50), its bytes and $address"

# --- the demo ends while "auto" is ticked -------------------------------------------------------
# Counted in reads, not seconds: on a loaded machine a tick may come late. Reads run one at a
# time on the window's thread, so after the kill only the read that names the failure can follow,
# besides one that ends between the count and the kill.
seen=$(wc -l <"$work/quorvel.log")
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
killed=$SECONDS
failure=" · the picture is from the read of "
outcomes_since_kill() { tail -n +$((seen + 1)) "$work/quorvel.log" | grep '^status readOutcome: ' || true; }
failure_shown() { outcomes_since_kill | grep -q "^status readOutcome: no running process named \"$NAME\" was found.*$failure"; }
wait_until 60 failure_shown || fail "the status bar never named the failure: $(outcomes_since_kill | tail -n1)"
reads=$(outcomes_since_kill | sed "/$failure/q" | grep -vc "$failure" || true)
[ "$reads" -le 1 ] || fail "the status bar named the failure only after $reads more reads that succeeded"
note "the status bar names the failure after $((SECONDS - killed)) s, with $reads read reported since the kill"
shot "$work/after.ppm"
after=$("$pixels" find-static "$work/after.ppm" 2>"$work/find.log") || fail "the picture did not stay: $(cat "$work/find.log")"
[ "$after" = "$origin" ] || fail "the picture moved from $origin to $after"
note "the picture stays"

kill "$quorvel_pid"
echo "PASS"
