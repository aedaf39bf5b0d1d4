#!/usr/bin/env bash
# End-to-end test of the grey range from the data: a "F32" file with NaN holes and two infinities
# opened with --auto-range shows on the screen exactly the greys of its finite minimum and
# maximum (the picture quorvel-snap decodes, itself checked against the formula), and the status
# bar names the range and the values ignored. The status fields are read from quorvel's standard
# error (QUORVEL_STATUS_TRACE).
#
# usage: AutoRangeTest.sh QUORVEL E2E_PIXELS QUORVEL_SNAP WORK_DIR
set -euo pipefail

quorvel=$1 pixels=$2 snap=$3 work=$4
demo=/nonexistent  # E2eLib.sh expects it; no demo runs here

. "$(dirname "$0")/E2eLib.sh"
e2e_start xdotool import convert
start_xvfb

W=64 H=48
"$pixels" write-f32-holes "$work/holes.bin" $W $H || fail "cannot write the float image"
image=(--file "$work/holes.bin" --2d F32 --width $W --height $H --auto-range)

# --- the decoded pixels, as quorvel-snap makes them --------------------------------------------
summary=$("$snap" "${image[@]}") || fail "quorvel-snap could not read the image"
words="grey range 10.5 to 182.5 from the data, 136 NaN or infinite values ignored"
[[ $summary == *"$words" ]] || fail "quorvel-snap's summary does not end in \"$words\": $summary"
"$snap" "${image[@]}" -o "$work/holes.png" || fail "quorvel-snap could not draw the image"
convert "$work/holes.png" -depth 8 "$work/holes.ppm"
"$pixels" check-f32-holes "$work/holes.ppm" $W $H || fail "quorvel-snap's greys are not those of the finite range"
note "quorvel-snap decodes the finite range's greys"

# --- the same picture on the screen -------------------------------------------------------------
QUORVEL_STATUS_TRACE=1 ASAN_OPTIONS=$(x_client_asan_options) "$quorvel" "${image[@]}" >"$work/quorvel.log" 2>&1 &
children+=($!)
wait_until 30 find_frame || fail "the Quorvel window did not appear"
origin=""
find_holes() { shot "$work/screen.ppm" && origin=$("$pixels" find-image "$work/screen.ppm" "$work/holes.ppm" 2>"$work/find.log"); }
wait_until 30 find_holes || fail "the screen does not show the decoded greys: $(cat "$work/find.log")"
note "the screen shows the decoded greys at $origin"
range_named() { grep -q "^status readOutcome: .* · $words\$" "$work/quorvel.log"; }
wait_until 10 range_named ||
  fail "the read outcome does not name the range: $(grep 'status readOutcome' "$work/quorvel.log" | tail -n1)"
note "the status bar names the range and the NaN and infinities ignored"
echo "PASS"
