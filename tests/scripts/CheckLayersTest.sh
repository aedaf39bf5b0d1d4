#!/usr/bin/env bash
# scripts/check-layers on a copy of the tree: the copy passes, each planted include that the
# layer table forbids is caught, an allowed one is not, and a new folder needs only its row.
# Usage: CheckLayersTest.sh CHECK_SCRIPT SOURCE_ROOT
set -uo pipefail
check="$1"
source_root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$source_root/README.md" "$source_root/src" "$source_root/tools" "$work/"
cp "$work/README.md" "$work/README.orig"

failures=0
expect() {  # expect STATUS WHAT
  local status
  "$check" "$work" >"$work/out" 2>&1
  status=$?
  if [ "$status" -ne "$1" ]; then
    echo "FAIL: $2: exit $status, expected $1" >&2
    sed 's/^/  | /' "$work/out" >&2
    failures=$((failures + 1))
  fi
}

expect 0 "the tree as it is"

# file, code planted as that file's only content, expected status.
cases=(
  "src/panel/Planted.cpp|#include \"os/ProcessList.h\"|1"
  "src/model/Planted.cpp|#include <QString>|1"
  "src/gl/Planted.h|#include \"model/Settings.h\"|1"
  "src/render/Planted.cpp|#include \"view/CDataView.h\"|1"
  "src/render/Planted.cpp|#include <unistd.h>|1"
  "src/view/Planted.cpp|#include <muParser.h>|1"
  "src/view/Planted.cpp|#include \"shell/CMainFrame.h\"|1"
  "tools/snap/Planted.cpp|#include <QWidget>|1"
  "tools/demo/Planted.cpp|#include <QtCore/QString>|1"
  "src/extra/Planted.cpp|#include <vector>|1"
  "src/view/Planted.cpp|#include \"model/Settings.h\"|0"
  "src/shell/Planted.cpp|#include <QWidget>|0"
  "tools/snap/Planted.cpp|#include <QImage>|0"
  "src/os/linux/Planted.cpp|#include <sys/uio.h>|0"
  "src/model/Planted.cpp|// #include <QString>|0"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file code status <<<"$entry"
  mkdir -p "$work/$(dirname "$file")"
  printf '%s\n' "$code" >"$work/$file"
  expect "$status" "$file: $code"
  rm -f "$work/$file"
done

# A new folder needs only its row; its includes are then held to that row.
sed 's/^| `tools\/snap` |/| `src\/extra` | `quorvel_extra` | planted | std, model |\n&/' "$work/README.orig" >"$work/README.md"
mkdir -p "$work/src/extra"
printf '#include "model/Settings.h"\n' >"$work/src/extra/Planted.cpp"
expect 0 "a new row's allowed include"
printf '#include "view/CDataView.h"\n' >"$work/src/extra/Planted.cpp"
expect 1 "a new row's forbidden include"
rm -rf "$work/src/extra"

# A uses entry the check cannot read is an error of its own.
sed 's/^\(| `src\/base` .*\)| std |$/\1| std, gizmo |/' "$work/README.orig" >"$work/README.md"
expect 2 "an unreadable uses entry"
cp "$work/README.orig" "$work/README.md"

[ "$failures" -eq 0 ] && echo "check-layers test: ok"
exit $((failures > 0))
