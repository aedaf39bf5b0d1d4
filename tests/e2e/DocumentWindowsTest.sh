#!/usr/bin/env bash
# End-to-end test of the document windows under a real window manager (openbox in Xvfb), with
# four documents reading a live demo by its program name, as `make run` opens them:
#  - a second program is placed by the window manager elsewhere than the first;
#  - the four titles, read back from the frame's X title while each document is maximised and
#    chosen with Alt+1 ... Alt+4, name the source and the interpretation and differ;
#  - with the demo killed every document's window shows the stale marker (four frames in the
#    marker colour on the screen) and "stale since" in its title;
#  - with the demo started again under the same name every document recovers.
#
# usage: DocumentWindowsTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 work=$4

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import xprop openbox
start_xvfb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
children+=($!)
wait_until 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"
sleep 0.5

private_demo_name
start_demo "$work/demo.txt"
args=()
for item in picture u16 wave text; do
  line=$(sed -n "s/^snap-args-$item: //p" "$work/demo.txt")
  [ -n "$line" ] || fail "the demo printed no $item settings"
  [ ${#args[@]} -eq 0 ] || args+=(--new)
  read -r -a words <<<"$line"
  args+=(--process "$NAME" "${words[@]}" --auto)
done

ASAN_OPTIONS=$(x_client_asan_options) "$quorvel" "${args[@]}" >"$work/quorvel.log" 2>&1 &
children+=($!)
wait_until 30 find_frame || fail "the Quorvel window did not appear"
first=$window
timeout 20 xdotool windowactivate --sync "$first" >/dev/null 2>&1 || true
timeout 20 xdotool windowfocus --sync "$first" || fail "the frame did not take the keyboard focus"

# A second program, without documents: the window manager places it, not over the first.
ASAN_OPTIONS=$(x_client_asan_options) "$quorvel" >"$work/second.log" 2>&1 &
second_pid=$!
children+=("$second_pid")
second_frame() { [ "$(xdotool search --onlyvisible --name '^Quorvel( |$)' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_until 30 second_frame || fail "the second Quorvel window did not appear"
sleep 1
positions=$(for w in $(xdotool search --onlyvisible --name '^Quorvel( |$)'); do
  xdotool getwindowgeometry "$w" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'
done | sort -u | wc -l)
[ "$positions" -ge 2 ] || fail "the second frame was opened exactly over the first"
kill "$second_pid" 2>/dev/null || true
wait "$second_pid" 2>/dev/null || true
note "a second frame was placed elsewhere by the window manager"

title() { xprop -id "$first" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
timeout 20 xdotool windowactivate --sync "$first" >/dev/null 2>&1 || true
sleep 3
shot "$work/running.png"
convert "$work/running.png" "$work/running.ppm"
[ -z "$("$pixels" color-boxes "$work/running.ppm" 208 32 32)" ] || fail "a document is marked stale while the demo runs"

# The demo goes away: every document, active or not, shows its marker.
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
marked() {
  shot "$work/killed.png" && convert "$work/killed.png" "$work/killed.ppm" &&
    "$pixels" color-boxes "$work/killed.ppm" 208 32 32 >"$work/boxes.txt" && [ "$(wc -l <"$work/boxes.txt")" -eq 4 ]
}
wait_until 20 marked || fail "not every document window is marked stale: $(cat "$work/boxes.txt")"
note "four marker frames: $(tr '\n' ';' <"$work/boxes.txt")"

# Maximise the first document by a double click on its title bar (just above its marker); then
# Alt+N chooses each in turn, and the frame's title carries the chosen document's.
read -r bx by _ _ < <(sort -n -k2 -k1 "$work/boxes.txt" | head -n1)
xdotool mousemove $((bx + 60)) $((by - 8)) click --repeat 2 --delay 80 1
maximised() { title | grep -q '\[Document'; }
wait_until 10 maximised || fail "the first document did not maximise: $(title)"
declare -A seen=()
for n in 1 2 3 4; do
  xdotool key --window "$first" "alt+$n"
  sleep 0.5
  t=$(title)
  note "document $n: $t"
  [[ "$t" == *"Document — $NAME · "* ]] || fail "document $n's title does not name the demo: $t"
  [[ "$t" == *" — stale since "* ]] || fail "document $n's title does not say it is stale: $t"
  seen["$t"]=1
done
[ "${#seen[@]}" -eq 4 ] || fail "the four titles are not all different"
grep -q '2D B8G8R8A8 256 × 256 @ 0x10000000 + 4096' <<<"${!seen[*]}" || fail "no title names the picture"
grep -q '1D float × 1024' <<<"${!seen[*]}" || fail "no title names the wave"
grep -q 'TEXT 256 bytes' <<<"${!seen[*]}" || fail "no title names the counters"

# The demo again, under the same program name: every document reads it again.
start_demo "$work/demo2.txt"
for n in 1 2 3 4; do
  xdotool key --window "$first" "alt+$n"
  recovered() { t=$(title) && [[ "$t" == *"Document — $NAME · "* && "$t" != *stale* ]]; }
  wait_until 15 recovered || fail "document $n did not recover after the demo restarted: $(title)"
done
note "every document recovered"
# Restored from maximised, none is marked any more.
xdotool key --window "$first" alt+w
sleep 0.5
xdotool key t
sleep 1.5
shot "$work/recovered.png"
convert "$work/recovered.png" "$work/recovered.ppm"
[ -z "$("$pixels" color-boxes "$work/recovered.ppm" 208 32 32)" ] || fail "a document is still marked after the restart"
echo "PASS"
