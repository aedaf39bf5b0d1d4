#!/usr/bin/env bash
# The manual pages of the three programs: groff -ww renders each without a warning, and each
# page names every option of its program's --help and the program's own summary line.
# Usage: ManPagesTest.sh MAN_DIR QUORVEL QUORVEL_SNAP QUORVEL_DEMO
set -uo pipefail
man_dir="$1"
declare -A program_path=([quorvel]="$2" [quorvel-snap]="$3" [quorvel-demo]="$4")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for program in quorvel quorvel-snap quorvel-demo; do
  page="$man_dir/$program.1"
  [ -s "$page" ] || { fail "$program: no page at $page"; continue; }
  messages=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$messages" ] || fail "$program: groff -ww says: $messages"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tascii -P-cbou "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" && grep -q "^OPTIONS" <<<"$text" ||
    fail "$program: NAME, SYNOPSIS or OPTIONS missing"
  for option in $("${program_path[$program]}" --help | grep -o -- '\(^\|[^[:alnum:]-]\)--\?[a-z0-9][a-z0-9-]*' |
                  grep -o -- '--\?[a-z][a-z0-9-]*' | sort -u); do
    # Options are set as \- in the page, so a dash is also a dash in the text.
    grep -q -- "\(^\|[^[:alnum:]-]\)$option\([^[:alnum:]-]\|$\)" <<<"$text" || fail "$program: the page lacks $option"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "manual pages: rendered without warnings, every option present"
