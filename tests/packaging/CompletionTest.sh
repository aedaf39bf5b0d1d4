#!/usr/bin/env bash
# The bash completion of the three programs, sourced into this shell and driven as bash drives
# it (COMP_WORDS, COMP_CWORD, the function that complete -p names): the colour formats after
# --2d and the element types after --1d are the very names the programs take, each program
# offers every option of its --help and no other program's, and the values of --addressed-line,
# --process and the file options complete.
# Usage: CompletionTest.sh COMPLETIONS_DIR QUORVEL QUORVEL_SNAP QUORVEL_DEMO
set -uo pipefail
completions="$1"
declare -A program_path=([quorvel]="$2" [quorvel-snap]="$3" [quorvel-demo]="$4")
work="$(mktemp -d)"
sleeper_pid=
trap '[ -n "$sleeper_pid" ] && kill "$sleeper_pid" 2>/dev/null; rm -rf "$work"' EXIT
# The process names come from the quorvel-snap under test.
PATH="$(dirname "$3"):$PATH"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for program in quorvel quorvel-snap quorvel-demo; do
  # shellcheck disable=SC1090
  source "$completions/$program" || fail "$program: the script does not source"
done

# complete_words PROGRAM WORD...: the completions of the last word, one a line, sorted.
complete_words() {
  local program=$1 function
  shift
  function=$(complete -p "$program" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  if [ -z "$function" ]; then
    echo "<no completion for $program>"
    return
  fi
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort
}

# expect WHAT EXPECTED ACTUAL: both lists of lines, compared as sets.
expect() {
  local what=$1 want got
  want=$(printf '%s\n' "$2" | sed '/^$/d' | LC_ALL=C sort)
  got=$(printf '%s\n' "$3" | sed '/^$/d' | LC_ALL=C sort)
  if [ "$want" != "$got" ]; then
    fail "$what"
    diff <(echo "$want") <(echo "$got") | sed 's/^/  | /' >&2
  fi
}

# The names a program takes: those its message for an unknown one lists.
names_of() {  # OPTION EXTRA...
  "${program_path[quorvel-snap]}" --file /dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*use one of //p' | grep -o '"[^"]*"' | tr -d '"'
}
formats=$(names_of --2d '?' --width 1 --height 1)
types=$(names_of --1d '?' --count 1)
[ "$(echo "$formats" | wc -l)" -ge 12 ] || fail "quorvel-snap lists no colour formats: $formats"
[ "$(echo "$types" | wc -l)" -ge 10 ] || fail "quorvel-snap lists no element types: $types"
# Unquoted on the command line, a name with a space completes with the space escaped.
types_escaped=$(echo "$types" | sed 's/ /\\ /g')

for program in quorvel quorvel-snap; do
  expect "$program --2d: every colour format" "$formats" "$(complete_words "$program" --file x --2d '')"
  expect "$program --2d B8: the formats that begin so" "$(echo "$formats" | grep '^B8')" \
    "$(complete_words "$program" --2d B8)"
  expect "$program --1d: every element type" "$types_escaped" "$(complete_words "$program" --1d '')"
  expect "$program --1d unsigned: escaped" "$(echo "$types_escaped" | grep '^unsigned')" \
    "$(complete_words "$program" --1d unsigned)"
  expect "$program --1d unsigned\\ s: an escaped space typed" 'unsigned\ short' \
    "$(complete_words "$program" --1d 'unsigned\ s')"
  expect "$program --1d 'long: inside a quote as it is" "$(echo "$types" | grep '^long')" \
    "$(complete_words "$program" --1d "'long")"
  expect "$program --addressed-line" $'first\nlast' "$(complete_words "$program" --2d U8 --addressed-line '')"
  expect "$program --width: an expression, nothing offered" "" "$(complete_words "$program" --width '')"
done

# Every option of a program's --help, and only those (-h is quorvel-demo's short --help).
help_options() {
  "${program_path[$1]}" --help | grep -o -- '\(^\|[^[:alnum:]-]\)--\?[a-z0-9][a-z0-9-]*' |
    grep -o -- '--\?[a-z0-9][a-z0-9-]*' | grep -v -- '^-[0-9]' | LC_ALL=C sort -u
}
for program in quorvel quorvel-snap quorvel-demo; do
  want=$(help_options "$program")
  [ "$program" = quorvel-demo ] && want=$(printf '%s\n' "$want" -h --help)
  [ -n "$want" ] || fail "$program --help names no option"
  expect "$program -: every option of its --help" "$want" "$(complete_words "$program" -)"
done
expect "quorvel-snap --view-m" $'--view-max\n--view-min' "$(complete_words quorvel-snap --process x --view-m)"
expect "quorvel-snap --li: its own option" "--line-stride
--list-processes" "$(complete_words quorvel-snap --li)"
expect "quorvel --li: not quorvel-snap's --list-processes" "--line-stride" "$(complete_words quorvel --li)"
expect "quorvel --n: the desktop's --new" "--new" "$(complete_words quorvel --n)"
expect "quorvel-snap --n: no --new" "" "$(complete_words quorvel-snap --n)"
expect "quorvel-demo --s" $'--seconds\n--static' "$(complete_words quorvel-demo --s)"

# File names after --file, -o, --output, --session, --dib, --raw.
mkdir -p "$work/files"
touch "$work/files/picture one.png" "$work/files/pattern.bin" "$work/files/other"
for option in --file -o --output --session --dib --raw; do
  expect "quorvel-snap $option: file names" "$work/files/pattern.bin
$work/files/picture one.png" "$(complete_words quorvel-snap "$option" "$work/files/p")"
done
expect "quorvel --session: file names" "$work/files/other" "$(complete_words quorvel --session "$work/files/o")"

# Running process names after --process, as quorvel-snap lists them.
cp "$(command -v sleep)" "$work/qvcompletion-sleeper"
"$work/qvcompletion-sleeper" 60 &
sleeper_pid=$!
for _ in $(seq 50); do
  "${program_path[quorvel-snap]}" --list-processes | grep -q '^qvcompletion-sleeper ' && break
  sleep 0.1
done
for program in quorvel quorvel-snap; do
  expect "$program --process: a running program" "qvcompletion-sleeper" \
    "$(complete_words "$program" --process qvcompletion-s)"
done
complete_words quorvel-snap --pid '' | grep -qx "$sleeper_pid" || fail "quorvel-snap --pid: the running process's id"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "completion: formats, types, options, values, files and processes of all three programs"
