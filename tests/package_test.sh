#!/usr/bin/env bash
# The install rules and the Debian package, end to end: installed into a
# temporary prefix; the package built by CPack, checked by lintian
# (pedantic: no hardening or maintainer script tag, the title's spelling
# overridden), unpacked with dpkg-deb; its maintainer scripts run by dpkg
# in a root of their own and where systemd runs; its binary hardened, its copyright file machine-readable,
# its systemd units verified by systemd-analyze, as shipped and with the
# README's drop-in; its shell completions in place; and its quorlin run on the
# shipped example under a frozen clock, its output compared byte for byte
# with the golden file.
# A cross-built package is run under the emulator, with libfaketime
# preloaded into the emulator, which hides it from the program.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION ARCHITECTURE FAKETIME_LIBRARY [EMULATOR]
set -euo pipefail
build="$1"
source="$2"
version="$3"
architecture="$4"
faketime_lib="$5"
read -r -a emulator <<<"${6:-}"
work="$(mktemp -d /tmp/quorlin-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/quorlin"
test -f "$work/prefix/share/man/man1/quorlin.1.gz"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb="$work/package/quorlin_${version}_${architecture}.deb"
test -f "$deb" || { echo "no package at $deb"; ls "$work/package"; exit 1; }

test "$(dpkg-deb -f "$deb" Version)" = "$version"
test "$(dpkg-deb -f "$deb" Architecture)" = "$architecture"
# The target's own C library, never a cross toolchain's copy of it.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
echo "$depends" | grep -q "libc6 (" || { echo "no libc6 in Depends"; exit 1; }
if echo "$depends" | grep -q -- "-cross"; then echo "a cross package in Depends"; exit 1; fi
# bash completes the options only with bash-completion, which loads the
# completion the package ships.
dpkg-deb -f "$deb" Recommends | grep -q -w "bash-completion" || { echo "no bash-completion in Recommends"; exit 1; }

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >/dev/null 2>&1
  pedantic="$(lintian --pedantic -I -E --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" || true)"
  echo "lintian --pedantic: ${pedantic:-no tags}"
  if grep -E "hardening-|spelling-error-in-binary|copyright|maintainer-script|prerm|postrm|systemctl" \
      <<<"$pedantic"; then
    echo "lintian shows the tags above"
    exit 1
  fi
else
  echo "lintian is not installed; package not linted"
fi

dpkg-deb -x "$deb" "$work/root"
binary="$work/root/usr/bin/quorlin"

# The maintainer scripts: executable shell scripts, run for real. The
# package is installed by dpkg into a root of its own, with the scripts
# run outside it and told where it is (DPKG_ROOT), a timer instance is
# enabled there as systemctl enable does it, and removing the package
# disables it; once more, with a purge, which also drops the timer's
# record of its last run. systemd is not running in that root, so nothing
# may be asked of it: deb-systemd-invoke and systemctl stand in on the
# PATH and record what they are asked.
dpkg-deb -e "$deb" "$work/control"
for script in prerm postrm; do
  test -x "$work/control/$script" || { echo "no $script in the package"; exit 1; }
  sh -n "$work/control/$script"
done
mkdir "$work/bin"
for tool in deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/asked" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
: >"$work/asked"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(unshare --map-root-user); fi
if "${as_root[@]+"${as_root[@]}"}" true 2>/dev/null; then
  target="$work/target"
  mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
  touch "$target/var/lib/dpkg/status" "$target/var/lib/dpkg/available"
  # The target root has no C library of its own: its dependency is waived.
  in_target() {
    "${as_root[@]+"${as_root[@]}"}" env PATH="$work/bin:$PATH" dpkg --root="$target" --log=/dev/null \
      --force-script-chrootless --force-depends --force-architecture "$@" >>"$work/dpkg.log" 2>&1 ||
      { echo "dpkg $*:"; cat "$work/dpkg.log"; exit 1; }
  }
  wanted="$target/etc/systemd/system/timers.target.wants/quorlin@srv-bbs-news.timer"
  stamp="$target/var/lib/systemd/timers/stamp-quorlin@srv-bbs-news.timer"
  for removal in --remove --purge; do
    in_target --install "$deb"
    systemctl --root="$target" enable quorlin@srv-bbs-news.timer >/dev/null 2>&1
    test -L "$wanted" || { echo "systemctl enable made no link in the target root"; exit 1; }
    mkdir -p "$(dirname "$stamp")" && touch "$stamp"
    in_target "$removal" quorlin
    test ! -e "$target/usr/bin/quorlin"
    test ! -L "$wanted" || { echo "dpkg $removal left the timer enabled"; exit 1; }
    if [ "$removal" = --purge ]; then
      test ! -e "$stamp" || { echo "dpkg --purge left the timer's stamp"; exit 1; }
    fi
  done
  test ! -s "$work/asked" || { echo "systemd was asked outside its root: $(cat "$work/asked")"; exit 1; }
  echo "dpkg --install, enable, --remove and --purge in a root of their own: the timer disabled"
else
  echo "no user namespace for dpkg --root: maintainer scripts not run in a root"
fi

# Where systemd runs: in a mount namespace whose /run says it does, with a
# scratch /etc/systemd/system, the scripts run as dpkg runs them. An
# upgrade asks nothing and keeps the timer; a removal stops every
# instance, disables the timer and has systemd reload.
if [ -d /etc/systemd/system ] && "${as_root[@]+"${as_root[@]}"}" unshare --mount true 2>/dev/null; then
  "${as_root[@]+"${as_root[@]}"}" unshare --mount env PATH="$work/bin:$PATH" sh -e -c '
    control="$1" work="$2"
    mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system
    mount -t tmpfs tmpfs /etc/systemd/system
    mkdir /etc/systemd/system/timers.target.wants
    ln -s /usr/lib/systemd/system/quorlin@.timer /etc/systemd/system/timers.target.wants/quorlin@a.timer
    export DPKG_MAINTSCRIPT_PACKAGE=quorlin
    sh "$control/prerm" upgrade 1.30.0
    echo "-- upgrade" >>"$work/asked"
    test -L /etc/systemd/system/timers.target.wants/quorlin@a.timer
    sh "$control/prerm" remove
    sh "$control/postrm" remove
    test ! -L /etc/systemd/system/timers.target.wants/quorlin@a.timer
  ' running "$work/control" "$work" || { echo "the maintainer scripts failed with systemd running"; exit 1; }
  expected="-- upgrade
deb-systemd-invoke stop quorlin@*.timer quorlin@*.service
systemctl --system daemon-reload"
  [ "$(cat "$work/asked")" = "$expected" ] || { echo "systemd was asked: $(cat "$work/asked")"; exit 1; }
  echo "prerm and postrm with systemd running: the instances stopped, the timer disabled"
else
  echo "no mount namespace: maintainer scripts not run with systemd"
fi

# Hardened: a position-independent executable, relocations read-only and
# bound at start, a stack protector.
elf="$(readelf -W -h -l -d --dyn-syms "$binary")"
grep -q "Type:.*DYN" <<<"$elf" || { echo "not a position-independent executable"; exit 1; }
grep -q GNU_RELRO <<<"$elf" || { echo "no RELRO segment"; exit 1; }
grep -q -E "BIND_NOW|FLAGS_1.*NOW" <<<"$elf" || { echo "not bound at start"; exit 1; }
grep -q __stack_chk_fail <<<"$elf" || { echo "no stack protector"; exit 1; }

# The licence, machine-readable.
copyright="$work/root/usr/share/doc/quorlin/copyright"
head -n 1 "$copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
grep -q "^License: Expat" "$copyright"
grep -q "Permission is hereby granted" "$source/LICENSE"

# The systemd units: a template service and timer. systemd-analyze checks
# the command exists, so the copy it verifies runs the unpacked binary.
units="$work/root/usr/lib/systemd/system"
test -f "$units/quorlin@.service" && test -f "$units/quorlin@.timer"
grep -q "^ExecStart=quorlin --atomic$" "$units/quorlin@.service"
grep -q "^WorkingDirectory=%f$" "$units/quorlin@.service"
if command -v systemd-analyze >/dev/null; then
  mkdir "$work/units"
  sed "s|^ExecStart=quorlin |ExecStart=$binary |" "$units/quorlin@.service" >"$work/units/quorlin@.service"
  cp "$units/quorlin@.timer" "$work/units/"
  verify_units() {
    local verified
    verified="$(systemd-analyze verify --man=no \
      "$work/units/quorlin@srv-bbs-news.service" "$work/units/quorlin@srv-bbs-news.timer" 2>&1)" ||
      { echo "systemd-analyze verify $1: $verified"; exit 1; }
    test -z "$verified" || { echo "systemd-analyze verify $1: $verified"; exit 1; }
  }
  verify_units "as shipped"
  # The README's drop-ins: for the board's own user and a News.Ans linked
  # into another directory, and for the web page; each found beside the
  # units as systemctl edit leaves it in /etc/systemd/system, its command
  # the unpacked binary.
  dropins="$(sed -n '/^## Running it every night/,/^## [^R]/p' "$source/README.md" |
    sed -n '/^    \[Service\]$/,/^$/s/^    //p')"
  { grep -q "^User=" <<<"$dropins" && grep -q "^ReadWritePaths=-/" <<<"$dropins" &&
    grep -q "^ExecStart=quorlin .*--html " <<<"$dropins"; } ||
    { echo "the README's drop-ins lack User=, ReadWritePaths=-PATH or the --html command: $dropins"; exit 1; }
  grep -q "^ReadWritePaths=/" <<<"$dropins" && { echo "a path the unit needs to find: $dropins"; exit 1; }
  mkdir "$work/units/quorlin@srv-bbs-news.service.d"
  blocks=()
  while IFS= read -r line; do
    if [ "$line" = "[Service]" ]; then blocks+=(""); fi
    blocks[-1]+="$line"$'\n'
  done <<<"$dropins"
  count=0
  for dropin in "${blocks[@]}"; do
    count=$((count + 1))
    sed "s|^ExecStart=quorlin |ExecStart=$binary |" <<<"$dropin" \
      >"$work/units/quorlin@srv-bbs-news.service.d/override.conf"
    verify_units "with the README's drop-in $count"
  done
  [ "$count" -eq 2 ] || { echo "$count drop-ins in the README, not 2"; exit 1; }
else
  echo "systemd-analyze is missing (package systemd): units not verified"
fi
# The shell completions, where bash-completion, zsh and fish look for them.
for completion in bash-completion/completions/quorlin zsh/vendor-completions/_quorlin \
    fish/vendor_completions.d/quorlin.fish; do
  test -f "$work/root/usr/share/$completion" || { echo "no /usr/share/$completion in the package"; exit 1; }
done
man="$work/root/usr/share/man/man1/quorlin.1.gz"
zcat "$man" | grep -q "quorlin $version"
warnings="$(zcat "$man" | groff -man -t -ww -z 2>&1)"
test -z "$warnings" || { echo "groff: $warnings"; exit 1; }

test -r "$faketime_lib" || { echo "libfaketime is not installed (package faketime)"; exit 1; }

mkdir "$work/run"
cp "$source/examples/News.TXT" "$source/examples/Head.Ans" "$work/run/"
(cd "$work/run" &&
  setsid -w env TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="2026-12-22 13:05:09" \
    ${emulator[@]+"${emulator[@]}"} "$work/root/usr/bin/quorlin" >"$work/stdout")
cmp "$work/run/NEWS.ANS" "$source/tests/golden/News.Ans"
echo "1 passed, 0 failed"
