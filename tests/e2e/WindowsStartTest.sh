#!/usr/bin/env bash
# quorvel.exe's start under Wine, a window program: --version and refusals reach the caller's
# output as on Linux ("\n" line ends, the same statuses); a non-ASCII argument arrives whole
# (the wide command line); without a desktop one line on standard error and status 2, never a
# wait with no window.
#
# usage: WindowsStartTest.sh WINE QUORVEL_EXE WORK_DIR
set -uo pipefail
wine=$1 quorvel=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
export WINEDEBUG=-all
problems=0
fail() { echo "FAIL: $*"; problems=1; }

run() {  # run ARGS...: status in $status, output in $work/out and $work/err
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$wine" "$quorvel" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

run --version
[ "$status" = 0 ] && grep -qx 'quorvel [0-9][0-9.]*' "$work/out" && ! grep -q $'\r' "$work/out" ||
  fail "--version: status $status, printed: $(cat "$work/out")"

run --help
[ "$status" = 0 ] && head -n1 "$work/out" | grep -q '^Usage: quorvel ' && ! grep -q $'\r' "$work/out" ||
  fail "--help: status $status, $(head -n2 "$work/out")"

name="$work/Grüße-δ-会话.session"
run --session "$name"
[ "$status" = 2 ] || fail "a missing session: status $status"
grep -qF "session file \"$name\": no such file" "$work/err" ||
  fail "the missing session's name did not come through whole: $(cat "$work/err")"

run --process quorvel-demo.exe --2d B8G8R8A8 --width 4 --height 4
[ "$status" = 2 ] || fail "without a desktop: status $status (expected 2)"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '^quorvel: cannot show a window: ' "$work/err" && [ ! -s "$work/out" ] ||
  fail "without a desktop: expected one line on standard error, got: $(cat "$work/err" "$work/out")"

[ "$problems" = 0 ] && echo PASS
exit "$problems"
