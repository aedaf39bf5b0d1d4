#!/usr/bin/env bash
# quorvel's command line is read before any window: --help and --version print and end with 0,
# and every refused command line is one line on standard error with status 2, all without a
# display.
set -uo pipefail
quorvel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
failures=0

run() {  # run EXPECTED_STATUS EXPECTED_TEXT ARGS...: status and the text on the expected stream
  local expected=$1 text=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$quorvel" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  local stream=$work/err lines
  [ "$expected" -eq 0 ] && stream=$work/out
  lines=$(wc -l <"$work/err")
  if [ "$status" -ne "$expected" ] || ! grep -qF -- "$text" "$stream" ||
     { [ "$expected" -ne 0 ] && [ "$lines" -ne 1 ]; } || { [ "$expected" -eq 0 ] && [ -s "$work/err" ]; }; then
    echo "FAIL: quorvel $* -> status $status (expected $expected with \"$text\")"
    sed 's/^/  /' "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}

doc=(--file /nonexistent --2d U8 --width 4 --height 4)
run 0 "--session FILE" --help
run 0 "quorvel " --version
run 2 "-o is an output option of quorvel-snap" "${doc[@]}" -o x.png
run 2 "--dib is an output option of quorvel-snap" "${doc[@]}" --dib x.dib
run 2 "--raw is an output option of quorvel-snap" "${doc[@]}" --raw x.raw
run 2 "--hex is an output option of quorvel-snap" "${doc[@]}" --hex
run 2 "--size is an output option of quorvel-snap" "${doc[@]}" --size 10x10
run 2 "unknown option \"--frobnicate\"" "${doc[@]}" --frobnicate
run 2 "nothing follows --new" "${doc[@]}" --new
run 2 "document 2: no source given" "${doc[@]}" --new --text --bytes 4
run 2 "the value of --file is not UTF-8 text" --file $'/tmp/\xff' --text --bytes 4
run 2 "cannot open session file \"$work/none.session\": no such file" --session "$work/none.session"
run 2 "is a folder, not a file" --session "$work/folder"
run 2 "--var \"g\": variables need a process: file \"/nonexistent\" has no modules" --file /nonexistent --var g
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
