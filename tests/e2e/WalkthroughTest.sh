#!/usr/bin/env bash
# End-to-end test of the desktop program: the real quorvel in its own Xvfb server, driven by
# xdotool, reading a real quorvel-demo. Checks from screenshots that the view shows the demo's
# picture, that "auto" follows a live demo, and that the image on the clipboard is the picture.
#
# usage: WalkthroughTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS WALKTHROUGH WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 walkthrough=$4 work=$5

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool xclip import
start_xvfb

# --- demo target with the fixed pattern ---------------------------------------------------------
private_demo_name
start_demo "$work/demo-static.txt" --static
args=$(sed -n 's/^snap-args-picture: //p' "$work/demo-static.txt")
arg() { sed -n "s/.*--$1 \([^ ]*\).*/\1/p" <<<"$args"; }
BASE=$(arg base) OFFSET=$(arg offset) WIDTH=$(arg width) HEIGHT=$(arg height) FORMAT=$(arg 2d)
[ -n "$BASE" ] && [ -n "$OFFSET" ] && [ -n "$FORMAT" ] || fail "cannot parse: $args"
note "demo $demo_pid: $NAME at $BASE + $OFFSET, $WIDTH x $HEIGHT $FORMAT"

# --- the viewer -------------------------------------------------------------------------------
ASAN_OPTIONS=$(x_client_asan_options) "$quorvel" >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!
children+=("$quorvel_pid")
wait_until 30 find_frame || fail "the Quorvel window did not appear"
# No window manager runs here: give the frame the keyboard focus directly.
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
note "frame window $window"

# Plays one section of the walk-through with the values above.
play() {
  local section=$1 in=0 line
  while IFS= read -r line; do
    case "$line" in
      "[$section]") in=1; continue ;;
      "["*"]") in=0; continue ;;
      "" | "#"*) continue ;;
    esac
    [ "$in" = 1 ] || continue
    line=${line//'${BASE}'/$BASE}
    line=${line//'${OFFSET}'/$OFFSET}
    line=${line//'${WIDTH}'/$WIDTH}
    line=${line//'${HEIGHT}'/$HEIGHT}
    line=${line//'${FORMAT}'/$FORMAT}
    line=${line//'${NAME}'/$NAME}
    case "$line" in
      "key "*) read -r -a keys <<<"${line#key }"; xdotool key --delay 40 "${keys[@]}" ;;
      "type "*) xdotool type --delay 30 "${line#type }" ;;
      *) fail "unknown walk-through line: $line" ;;
    esac
  done <"$walkthrough"
}

# --- 1: open a document, type the picture's settings, read ----------------------------------
play settings
origin=""
find_picture() { shot "$work/static.ppm" && origin=$("$pixels" find-static "$work/static.ppm" 2>"$work/find.log"); }
wait_until 30 find_picture || fail "the view does not show the demo picture: $(cat "$work/find.log")"
read -r px py <<<"$origin"
note "the view shows the static picture exactly, at $px,$py"

# --- 2: the image on the clipboard is the picture ---------------------------------------------
# The focus goes to the view (a click without movement), so that Alt+E opens the Edit menu.
xdotool mousemove --sync $((px + 20)) $((py + 20)) click 1
xdotool key --delay 60 alt+e i
clipboard_has_bmp() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx 'image/bmp'; }
wait_until 20 clipboard_has_bmp || fail "no image/bmp on the clipboard after Copy Image To Clipboard"
xclip -selection clipboard -t image/bmp -o >"$work/static.bmp" || fail "xclip could not read image/bmp"
"$pixels" check-static-bmp "$work/static.bmp" || fail "the clipboard bitmap is not the demo picture"
note "the clipboard holds the picture as image/bmp, pixel for pixel"

# --- 3: "auto" follows a live demo ------------------------------------------------------------
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
start_demo "$work/demo-live.txt"
play auto
region=("$px" "$py" "$WIDTH" "$HEIGHT")
changed_from() {  # changed_from REFERENCE OUT: a new screenshot whose picture differs from REFERENCE
  shot "$2" && "$pixels" differs "$1" "$2" "${region[@]}" >/dev/null
}
wait_until 30 changed_from "$work/static.ppm" "$work/live1.ppm" || fail "with auto ticked the view never showed the live demo"
wait_until 30 changed_from "$work/live1.ppm" "$work/live2.ppm" || fail "with auto ticked the picture did not change again"
note "with auto ticked the picture changes between screenshots"

# Untick auto (the focus is still on the checkbox): the picture stays, and the clipboard copy
# of the live picture matches the screen.
xdotool key space
xdotool mousemove --sync $((px + 20)) $((py + 20)) click 1
settled() { shot "$work/a.ppm" && sleep 1.5 && shot "$work/b.ppm" && ! "$pixels" differs "$work/a.ppm" "$work/b.ppm" "${region[@]}" >/dev/null; }
wait_until 30 settled || fail "the picture kept changing after auto was unticked"
xdotool key --delay 60 alt+e i
clipboard_is_screen() {
  xclip -selection clipboard -t image/bmp -o >"$work/live.bmp" 2>/dev/null &&
    "$pixels" same-as-bmp "$work/b.ppm" "$px" "$py" "$work/live.bmp" 2>"$work/same.log"
}
wait_until 20 clipboard_is_screen || fail "the clipboard bitmap differs from the shown picture: $(cat "$work/same.log")"
note "after unticking, the clipboard copy equals what the view shows"

# --- 4: a normal close ends with 0 --------------------------------------------------------------
xdotool key --delay 60 alt+f x
gone() { ! kill -0 "$quorvel_pid" 2>/dev/null; }
wait_until 20 gone || fail "quorvel did not end after File > Exit"
status=0
wait "$quorvel_pid" || status=$?
[ "$status" -eq 0 ] || fail "quorvel ended with status $status after File > Exit"
note "File > Exit ends quorvel with status 0"
echo "PASS"
