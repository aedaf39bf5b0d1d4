#!/usr/bin/env bash
# quorvel without a display: one line on standard error, nothing on standard output, and a
# non-zero exit status (never a crash by signal).
set -uo pipefail
quorvel=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$quorvel" >"$out" 2>"$err"
status=$?
lines=$(wc -l <"$err")
if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
  echo "FAIL: exit status $status (expected a plain non-zero status)"; cat "$err"; exit 1
fi
if [ "$lines" -ne 1 ] || [ -s "$out" ]; then
  echo "FAIL: expected exactly one line on stderr and nothing on stdout, got:"; cat "$err" "$out"; exit 1
fi
echo "PASS: status $status, message: $(cat "$err")"
