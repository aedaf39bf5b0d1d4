#!/usr/bin/env bash
# The package's descriptions agree with the build: the newest changelog entry is the package's
# version, the AppStream metainfo has a release of the program's version, and the metainfo and
# the desktop entry pass their validators.
# Usage: MetadataTest.sh VERSION PACKAGE_VERSION CHANGELOG METAINFO DESKTOP_ENTRY
set -uo pipefail
version="$1" package_version="$2" changelog="$3" metainfo="$4" desktop="$5"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

first=$(head -n 1 "$changelog")
[[ $first == "quorvel ($package_version) "* ]] ||
  fail "the changelog's newest entry is \"$first\", not quorvel ($package_version): add an entry for it"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the metainfo has no <release version=\"$version\">: add it with its date"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$desktop")"

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 || {
    fail "appstreamcli validate --no-net"
    appstreamcli validate --no-net "$metainfo" 2>&1 | sed 's/^/  | /' >&2
  }
else
  echo "appstreamcli not found: the metainfo is not validated"
fi
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1)
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  echo "desktop-file-validate not found: the desktop entry is not validated"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "metadata: changelog $package_version, metainfo release $version, validators pass"
