#!/usr/bin/env bash
# End-to-end test of the hex grid: the real quorvel in its own Xvfb server opens a file of 4096
# bytes as TEXT. The first half of its first row shows on the screen as quorvel-snap draws it and
# its last row does not; after Ctrl+End in the view (the last row, the right edge) the second half
# of the last row shows, its last byte included, and the readout over that byte names its offset. The status fields are read from quorvel's standard error
# (QUORVEL_STATUS_TRACE).
#
# usage: TextGridTest.sh QUORVEL E2E_PIXELS QUORVEL_SNAP WORK_DIR
set -euo pipefail

quorvel=$1 pixels=$2 snap=$3 work=$4
demo=/nonexistent  # E2eLib.sh expects it; no demo runs here

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import convert
start_xvfb

# 256 rows of seeded random bytes: no run of eight cells shows twice, so half a row is found only
# where that row is.
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(4096))' >"$work/grid.bin"
last=$(od -An -tx1 -j4095 "$work/grid.bin" | tr -d ' ')

# --- half a row of the grid as quorvel-snap draws it: 8 cells of 30 x 30 pixels -----------------
row() {  # row N X: the picture of row N's cells from pixel X on, 240 pixels wide, in $work/rowN.ppm
  "$snap" --file "$work/grid.bin" --offset $(($1 * 16)) --text --bytes 16 --size 480x30 -o "$work/row$1.png" ||
    fail "quorvel-snap could not draw row $1"
  convert "$work/row$1.png" -crop "240x30+$2+0" +repage -depth 8 "$work/row$1.ppm"
}
row 0 0
row 255 240

QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) \
  "$quorvel" --file "$work/grid.bin" --text --bytes 4096 >"$work/quorvel.log" 2>&1 &
children+=($!)
wait_until 30 find_frame || fail "the Quorvel window did not appear"
timeout 20 xdotool windowfocus --sync "$window" || fail "the frame did not take the keyboard focus"
origin=""
find_row() { shot "$work/screen.ppm" && origin=$("$pixels" find-image "$work/screen.ppm" "$work/row$1.ppm" 2>"$work/find.log"); }
wait_until 30 find_row 0 || fail "the screen does not show the grid's first row: $(cat "$work/find.log")"
read -r gx gy <<<"$origin"
note "the first row is on the screen at $gx,$gy"
! find_row 255 || fail "the last row shows before the grid was scrolled"

# --- Ctrl+End in the view: the last row at the bottom, the right edge ---------------------------
xdotool mousemove --sync $((gx + 5)) $((gy + 5)) click 1
xdotool key --window "$window" ctrl+End
wait_until 10 find_row 255 || fail "the screen does not show the last row after Ctrl+End: $(cat "$work/find.log")"
read -r lx ly <<<"$origin"
[ "$ly" -gt "$gy" ] || fail "the last row is at y $ly, above the first row's $gy"
note "after Ctrl+End the last row's second half is on the screen at $lx,$ly"

xdotool mousemove --sync $((lx + 7 * 30 + 5)) $((ly + 5))
expected="status readout: offset 4095 · 0xFFF · ${last^^} "
readout_shown() { grep -qF "$expected" "$work/quorvel.log"; }
wait_until 10 readout_shown ||
  fail "the readout over the last byte is not \"${expected#status readout: }...\": $(grep 'status readout' "$work/quorvel.log" | tail -n1)"
note "the readout over it names offset 4095"
shot "$work/end.ppm"
echo "PASS"
