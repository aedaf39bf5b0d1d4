#!/usr/bin/env bash
# End-to-end test of quorvel.exe under Wine in its own Xvfb server against quorvel-demo.exe
# --static: the document given on the command line shows the exact static picture on the screen;
# Copy Image To Clipboard leaves the picture on CF_DIB with its alpha, as a Windows program reads
# it; a session saved through the file dialog under a non-ASCII name opens again from the command
# line and shows the picture again. The pixel checker and the clipboard reader are Windows
# programs too.
#
# usage: WindowsDesktopTest.sh WINE QUORVEL_EXE QUORVEL_DEMO_EXE E2E_PIXELS_EXE CLIPBOARD_DIB_EXE WORK_DIR
set -euo pipefail

wine=$1 quorvel=$2 demo=$3 pixels_exe=$4 clip_exe=$5 work=$6

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import
start_xvfb
# A Wine prefix of its own (a copy of the suite's): the programs of one prefix share one desktop,
# and the other tests run theirs without a display meanwhile.
if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then cp -a "$WINEPREFIX" "$work/wine"; fi
export WINEPREFIX=$work/wine
wineserver=$(dirname "$wine")/wineserver
finish() {
  cleanup
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work/wine"
}
trap finish EXIT
# The Windows program has the Windows platform only.
unset QT_QPA_PLATFORM
export WINEDEBUG=-all
pixels() { "$wine" "$pixels_exe" "$@"; }

# The demo under a name of its own, which no other running demo can shadow.
NAME=quorvel-demo-e2e-$$.exe
cp "$demo" "$work/$NAME"
"$wine" "$work/$NAME" --static --seconds 600 >"$work/demo.txt" 2>&1 &
children+=($!)
wait_until 60 grep -q '^snap-args-picture:' "$work/demo.txt" || fail "quorvel-demo.exe printed no picture settings"
read -r -a picture <<<"$(sed -n 's/^snap-args-picture: //p' "$work/demo.txt" | tr -d '\r')"
note "demo as $NAME"

start_quorvel() {
  "$wine" "$quorvel" "$@" >"$work/quorvel.log" 2>&1 &
  quorvel_pid=$!
  children+=("$quorvel_pid")
  wait_until 60 find_frame || fail "the Quorvel window did not appear"
}
stop_quorvel() {
  click_view
  xdotool key --delay 80 alt+f x
  gone() { ! kill -0 "$quorvel_pid" 2>/dev/null; }
  wait_until 30 gone || fail "quorvel.exe did not end after File > Exit"
  wait "$quorvel_pid" || fail "quorvel.exe ended with status $? after File > Exit"
}
origin=""
find_picture() { shot "$work/screen.ppm" && origin=$(pixels find-static "$work/screen.ppm" 2>"$work/find.log" | tr -d '\r'); }
click_view() { xdotool mousemove --sync $((px + 20)) $((py + 20)) click 1; sleep 0.3; }

# --- 1: the picture from the command line, on the screen exactly --------------------------------
start_quorvel --process "$NAME" "${picture[@]}"
wait_until 60 find_picture || fail "the document does not show the static picture: $(cat "$work/find.log")"
read -r px py <<<"$origin"
note "the document shows the static picture exactly, at $px,$py"

# --- 2: Copy Image To Clipboard: CF_DIB holds the picture with its alpha ------------------------
click_view
xdotool key --delay 80 alt+e i
clipboard_is_picture() {
  "$wine" "$clip_exe" "$work/clip.bmp" >"$work/clip.txt" 2>&1 && pixels check-static-bmp "$work/clip.bmp" 2>"$work/clip.log"
}
wait_until 30 clipboard_is_picture || fail "CF_DIB does not hold the static picture: $(cat "$work/clip.txt" "$work/clip.log" 2>/dev/null)"
if grep -q 'image/bmp' "$work/clip.txt"; then fail "the clipboard still offers image/bmp: $(cat "$work/clip.txt")"; fi
note "CF_DIB holds the picture, alpha included, pixel for pixel"

# --- 3: a session under a non-ASCII name, saved and opened again ---------------------------------
session="$work/Sitzung-Grüße-δ.session"
click_view
xdotool key --delay 80 alt+f s
dialog=""
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^Save Session$' 2>/dev/null | head -n1) && [ -n "$dialog" ]; }
wait_until 30 find_dialog || fail "no \"Save Session\" dialog appeared"
sleep 1
# The dialog's name field has the focus, holding the proposed name (selected by End, Shift+Home:
# the field takes no Ctrl+A); Wine's dialogs take the Windows form of the name.
windows_name="Z:${session//\//\\}"
xdotool key --delay 40 End shift+Home
xdotool type --delay 30 "$windows_name"
xdotool key Return
wait_until 30 test -s "$session" || fail "Save Session wrote no $session: $(ls "$work")"
[ "$(grep -vc '^#' "$session")" = 1 ] || fail "the session does not hold one document: $(cat "$session")"
stop_quorvel
note "Save Session wrote $(basename "$session"); quorvel.exe ended"

start_quorvel --session "$session"
wait_until 60 find_picture || fail "the reopened session does not show the static picture: $(cat "$work/find.log")"
note "the session opened again from the command line shows the static picture"
read -r px py <<<"$origin"
stop_quorvel
echo "PASS"
