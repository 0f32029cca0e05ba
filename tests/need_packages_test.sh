#!/usr/bin/env bash
# tools/need-packages as a fresh machine sees it: one line for each step,
# with what apt prints kept in build/logs/packages.log and shown only when
# a step fails, and nothing at all when every package is there; and
# ./setup pi ARCH asking for that one cross compiler. Run from a directory
# laid out as the top of a clone, with dpkg-query, dpkg, apt-get and sudo
# stood in for on the PATH: they record what they are asked, apt-get
# printing as much as a real install does, and nothing is installed.
#
#   tests/need_packages_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/quorlin-need-packages-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
top="$work/clone"
mkdir -p "$top/tools" "$work/bin"
cp "$root/setup" "$top/"
cp "$root/tools/need-packages" "$top/tools/"

# Every package is missing unless $work/installed exists; an install fails
# when $work/broken exists.
cat >"$work/bin/dpkg-query" <<EOF
#!/bin/sh
[ -e "$work/installed" ] && printf 'install ok installed'
EOF
cat >"$work/bin/dpkg" <<EOF
#!/bin/sh
case "\$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" 2>/dev/null || true ;;
  --add-architecture) echo "\$2" >>"$work/foreign" ;;
esac
EOF
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$work/asked"
seq 2000 | sed 's/^/Unpacking package /'
case " \$* " in *" install "*) test ! -e "$work/broken" ;; esac
EOF
printf '#!/bin/sh\n[ "$1" = -v ] || exec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
run() { (cd "$top" && PATH="$work/bin:$PATH" "$@" >"$work/out" 2>"$work/err"); }
log="$top/build/logs/packages.log"

# A fresh machine: a line per step, the rest in the log.
run tools/need-packages cmake libvterm-dev:arm64 || fail "status $?: $(cat "$work/err")"
expected="Installing 2 Debian packages (log in build/logs/packages.log)
  add the arm64 architecture to dpkg
  update the package lists
  install cmake libvterm-dev:arm64"
[ "$(cat "$work/out")" = "$expected" ] || fail "printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "on standard error: $(cat "$work/err")"
grep -q "^Unpacking package 2000$" "$log" || fail "apt's output is not in the log"
[ "$(cat "$work/foreign")" = arm64 ] || fail "arm64 was not added to dpkg"

# Everything there: not a word, no apt.
touch "$work/installed"
rm "$work/asked"
run tools/need-packages cmake libvterm-dev:arm64 || fail "status $? with everything installed"
[ ! -s "$work/out" ] && [ ! -e "$work/asked" ] || fail "with everything installed: $(cat "$work/out")"
rm "$work/installed"

# A failed install stops with the end of the log.
touch "$work/broken"
if run tools/need-packages cmake; then fail "a failed install ended well"; fi
grep -q "^  FAILED: install cmake; the end of build/logs/packages.log:$" "$work/err" &&
  grep -q "^    Unpacking package 2000$" "$work/err" || fail "a failed install showed: $(cat "$work/err")"

# ./setup pi asks for its own cross compiler and the target's C library,
# and for no compiler, emulator or library of any other build.
for case in "arm64 g++-aarch64-linux-gnu" "armhf g++-arm-linux-gnueabihf"; do
  read -r arch compiler <<<"$case"
  if run ./setup pi "$arch"; then fail "./setup pi $arch built without its packages"; fi
  asked="$(sed -n 's/^  install //p' "$work/out")"
  for package in cmake "$compiler" "libc6:$arch" dpkg-dev; do
    grep -qw -- "$package" <<<"$asked" || fail "./setup pi $arch does not install $package: $asked"
  done
  if grep -E "qemu|mingw|wine|gtest|googletest|libvterm|clang|g\+\+-(aarch64|arm)-" <<<"${asked/$compiler/}"; then
    fail "./setup pi $arch installs more than its build needs: $asked"
  fi
done
echo "Package installation prints a line per step and keeps apt's output in its log"
