#!/usr/bin/env bash
# End-to-end test of quorvel's command line and document files: the real quorvel in its own Xvfb
# server against a real quorvel-demo --static. Without typing a setting, the first document shows
# the exact static picture and the second (after --new) the wave; Save Image As writes the
# picture as a PNG equal to the pattern and the wave as shown; a session saved, closed and
# reopened brings back every document with its settings and pictures.
#
# usage: CommandLineTest.sh QUORVEL QUORVEL_DEMO E2E_PIXELS QUORVEL_SNAP WORK_DIR
set -euo pipefail

quorvel=$1 demo=$2 pixels=$3 snap=$4 work=$5

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool xclip import convert compare identify
start_xvfb

private_demo_name
start_demo "$work/demo.txt" --static
read -r -a picture <<<"$(sed -n 's/^snap-args-picture: //p' "$work/demo.txt")"
read -r -a wave <<<"$(sed -n 's/^snap-args-wave: //p' "$work/demo.txt")"
[ ${#picture[@]} -gt 0 ] && [ ${#wave[@]} -gt 0 ] || fail "the demo printed no settings"
note "demo $demo_pid as $NAME"

start_quorvel() {
  ASAN_OPTIONS=$(x_client_asan_options) "$quorvel" "$@" >"$work/quorvel.log" 2>&1 &
  quorvel_pid=$!
  children+=("$quorvel_pid")
  wait_until 30 find_frame || fail "the Quorvel window did not appear"
  timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
}
stop_quorvel() {
  click_view
  xdotool key --delay 60 alt+f x
  gone() { ! kill -0 "$quorvel_pid" 2>/dev/null; }
  wait_until 20 gone || fail "quorvel did not end after File > Exit"
  wait "$quorvel_pid" || fail "quorvel ended with status $? after File > Exit"
}
origin=""
find_picture() { shot "$work/screen.ppm" && origin=$("$pixels" find-static "$work/screen.ppm" 2>"$work/find.log"); }
# A click into the picture document's view, so that Alt+letter opens the menus.
click_view() { xdotool mousemove --sync $((px + 20)) $((py + 20)) click 1; }
# The file dialog of a command: given the focus (no window manager runs here), its name typed.
answer_dialog() {  # answer_dialog TITLE PATH
  local dialog=""
  find_dialog() { dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$dialog" ]; }
  wait_until 20 find_dialog "$1" || fail "no \"$1\" dialog appeared"
  timeout 20 xdotool windowfocus --sync "$dialog" || fail "the \"$1\" dialog did not take the focus"
  sleep 0.5
  xdotool key --delay 40 ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_until 20 test -s "$2" || fail "\"$1\" wrote no $2"
  timeout 20 xdotool windowfocus --sync "$window" || true
}
# The active document's settings through Edit > Copy Settings As Command Line (Ctrl+Shift+C).
copied_settings() {
  # xclip takes the clipboard from its own child a moment later: wait until it holds it (empty),
  # or it could take it back after quorvel's copy.
  xclip -selection clipboard -i </dev/null
  cleared() {
    [ -z "$(xclip -selection clipboard -o 2>/dev/null)" ] && xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1
  }
  wait_until 20 cleared || fail "the clipboard could not be emptied"
  xdotool key ctrl+shift+c
  has_text() { [ -n "$(xclip -selection clipboard -o 2>/dev/null)" ]; }
  wait_until 20 has_text || fail "Copy Settings As Command Line put nothing on the clipboard"
  xclip -selection clipboard -o
}
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# The plot of a W x H graph picture, its frame included: (60, 20) to (W - 20, H - 60). The window
# writes the graph's ranges in the margins around it, quorvel-snap does not.
same_plot() {
  local w h
  read -r w h <<<"$(identify -format '%w %h' "$1")"
  convert "$1" -crop "$((w - 79))x$((h - 79))+60+20" +repage "$work/plot-a.png"
  convert "$2" -crop "$((w - 79))x$((h - 79))+60+20" +repage "$work/plot-b.png"
  same_pixels "$work/plot-a.png" "$work/plot-b.png"
}
# A screenshot of the setting panel (the frame's left pane), with the focus in the picture's view:
# taken once quorvel has handled the click (its answer to Copy Settings comes after it) and the
# pane looks the same in two shots in a row, however slowly a loaded machine paints.
panel_shot() {  # panel_shot OUT
  click_view
  copied_settings >/dev/null
  eval "$(xdotool getwindowgeometry --shell "$window")"
  panel=("$X" $((Y + 100)) 300 400)
  panel_still() { shot "$1.prev.ppm" && sleep 0.3 && shot "$1" && ! "$pixels" differs "$1.prev.ppm" "$1" "${panel[@]}" >/dev/null; }
  wait_until 30 panel_still "$1" || fail "the panel kept changing"
}

# --- 1: the picture from the command line, on screen exactly, nothing typed --------------------
start_quorvel --process "$NAME" "${picture[@]}" --new --process "$NAME" "${wave[@]}"
wait_until 30 find_picture || fail "the first document does not show the static picture: $(cat "$work/find.log")"
read -r px py <<<"$origin"
note "the first document shows the static picture exactly, at $px,$py"

# --- 2: Save Image As writes the picture; the second document shows the wave ------------------
click_view
xdotool key ctrl+s
answer_dialog "Save Image As" "$work/picture.png"
[ "$(identify -format '%wx%h' "$work/picture.png")" = 256x256 ] || fail "the saved picture is not 256 x 256"
convert "$work/picture.png" -depth 8 "$work/picture.ppm"
[ "$("$pixels" find-static "$work/picture.ppm")" = "0 0" ] || fail "the saved PNG is not the static pattern"
note "Save Image As wrote the decoded picture, equal to the static pattern"

settings1=$(copied_settings)
xdotool key ctrl+F6
settings2=$(copied_settings)
[[ "$settings2" == *"--1d float --count 1024"* ]] || fail "the second document is not the wave: $settings2"
xdotool key ctrl+s
answer_dialog "Save Image As" "$work/wave.png"
size=$(identify -format '%wx%h' "$work/wave.png")
"$snap" --pid "$demo_pid" "${wave[@]}" --size "$size" -o "$work/wave-snap.png" || fail "quorvel-snap could not draw the wave"
same_plot "$work/wave.png" "$work/wave-snap.png" || fail "the second document does not show the wave as quorvel-snap draws it"
note "the second document shows the wave ($size), as quorvel-snap draws it"

# --- 3: a saved session reopens every document -------------------------------------------------
xdotool key ctrl+F6
panel_shot "$work/panel-before.ppm"
xdotool key --delay 60 alt+f s
answer_dialog "Save Session" "$work/saved.session"
[ "$(grep -vc '^#' "$work/saved.session")" = 2 ] || fail "the session file does not hold two documents: $(cat "$work/saved.session")"
stop_quorvel
note "Save Session wrote $(grep -vc '^#' "$work/saved.session") documents; quorvel ended"

start_quorvel --session "$work/saved.session"
wait_until 30 find_picture || fail "the reopened session does not show the static picture"
read -r px py <<<"$origin"
panel_shot "$work/panel-after.ppm"
if changed=$("$pixels" differs "$work/panel-before.ppm" "$work/panel-after.ppm" "${panel[@]}"); then
  fail "the panel shows other fields after reopening ($changed)"
fi
[ "$(copied_settings)" = "$settings1" ] || fail "the first document's settings differ after reopening"
xdotool key ctrl+F6
[ "$(copied_settings)" = "$settings2" ] || fail "the second document's settings differ after reopening"
xdotool key ctrl+s
answer_dialog "Save Image As" "$work/wave-again.png"
same_pixels "$work/wave.png" "$work/wave-again.png" || fail "the reopened wave differs from the one saved"
note "the reopened session shows both documents with their settings, the same panel and pictures"
stop_quorvel
echo "PASS"
