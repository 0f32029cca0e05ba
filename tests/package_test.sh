#!/usr/bin/env bash
# The install rules and the Debian package, end to end: installed into a
# temporary prefix; the package built by CPack, checked by lintian,
# unpacked with dpkg-deb, and its quorlin run on the shipped example under a
# frozen clock, its output compared byte for byte with the golden file.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1"
source="$2"
version="$3"
work="$(mktemp -d /tmp/quorlin-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/quorlin"
test -f "$work/prefix/share/man/man1/quorlin.1.gz"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb="$work/package/quorlin_${version}_$(dpkg --print-architecture).deb"
test -f "$deb" || { echo "no package at $deb"; ls "$work/package"; exit 1; }

test "$(dpkg-deb -f "$deb" Version)" = "$version"
dpkg-deb -f "$deb" Depends | grep -q libc6

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" || true
  lintian --fail-on error "$deb" >/dev/null 2>&1
else
  echo "lintian is not installed; package not linted"
fi

dpkg-deb -x "$deb" "$work/root"
man="$work/root/usr/share/man/man1/quorlin.1.gz"
zcat "$man" | grep -q "quorlin $version"
warnings="$(zcat "$man" | groff -man -t -ww -z 2>&1)"
test -z "$warnings" || { echo "groff: $warnings"; exit 1; }

faketime_lib=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  if [ -r "$candidate" ]; then faketime_lib="$candidate"; break; fi
done
test -n "$faketime_lib" || { echo "libfaketime is not installed (package faketime)"; exit 1; }

mkdir "$work/run"
cp "$source/examples/News.TXT" "$source/examples/Head.Ans" "$work/run/"
(cd "$work/run" &&
  setsid -w env TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="2026-12-22 13:05:09" \
    "$work/root/usr/bin/quorlin" >"$work/stdout")
cmp "$work/run/NEWS.ANS" "$source/tests/golden/News.Ans"
echo "1 passed, 0 failed"
