#!/usr/bin/env bash
# The Windows zip, end to end: made by CPack, its contents listed and
# checked (documents with DOS line ends, the Windows part of the README, a
# quick start in plain ASCII, the manual in marked UTF-8, a program that
# needs no DLL beyond Windows' own), unpacked, and its quorlin.exe run under wine on the shipped
# example under a frozen clock, the output compared byte for byte with the
# golden file.
#
#   zip_package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1"
source="$2"
version="$3"
work="$(mktemp -d /tmp/quorlin-zip-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
zip="$work/package/quorlin-${version}-win64.zip"
test -f "$zip" || { echo "no package at $zip"; ls "$work/package"; exit 1; }

top="quorlin-${version}-win64"
(cd "$work" && cmake -E tar xf "$zip")
for file in quorlin.exe README.txt QUICKSTART.txt quorlin.txt LICENSE.txt examples/News.TXT examples/Head.Ans; do
  test -f "$work/$top/$file" || { echo "$file is missing from the zip"; exit 1; }
done
for text in README.txt QUICKSTART.txt quorlin.txt LICENSE.txt examples/News.TXT; do
  # Every line end is CR LF: no LF without its CR.
  lf=$(tr -cd '\n' <"$work/$top/$text" | wc -c)
  crlf=$(grep -c $'\r$' "$work/$top/$text" || true)
  test "$lf" -gt 0 && test "$lf" -eq "$crlf" || { echo "$text: $lf line ends, $crlf of them CR LF"; exit 1; }
done
grep -q "Windows" "$work/$top/README.txt"
grep -q "schtasks" "$work/$top/README.txt"
grep -q "COLOUR\[nn\]" "$work/$top/README.txt"
# The Windows part only: nothing of the Linux set-up or the developers'.
for linux in "## Set-up on a fresh Debian machine" "## Benchmark" "## Fuzzing" "## Building"; do
  if grep -q "$linux" "$work/$top/README.txt"; then echo "README.txt holds \"$linux\""; exit 1; fi
done
# Every text in Windows' own words: none of Linux's tools, paths or names.
for text in README.txt QUICKSTART.txt quorlin.txt; do
  found="$(grep -n -i -w -E 'linux|debian|unix2dos|dos2unix|iconv|vim|cron|crontab|systemd|systemctl|journalctl|flock|dpkg|apt|sudo|cmake|cpack|mingw|wine|groff|less|man quorlin' \
    "$work/$top/$text" || true)"
  found+="$(grep -n -E '/usr/|/srv/|/var/|/etc/|/tmp/|~/|\./setup|\$ ' "$work/$top/$text" || true)"
  [ -z "$found" ] || { echo "$text has words of Linux:"; echo "$found"; exit 1; }
done
# The manual for Windows: its editor, shell, scheduler and paths.
for word in Notepad PowerShell "Task Scheduler" schtasks 'C:\BBS\news' '/?' '--preview' 'COLOUR[nn]'; do
  grep -qF -- "$word" "$work/$top/quorlin.txt" || { echo "quorlin.txt lacks \"$word\""; exit 1; }
done
# A section README.txt names is in README.txt.
while IFS= read -r named; do
  grep -qx "## $named" "$work/$top/README.txt" || grep -qx $'## '"$named"$'\r' "$work/$top/README.txt" ||
    { echo "README.txt names the section \"$named\", which it lacks"; exit 1; }
done < <(grep -o 'see "[^"]*"' "$work/$top/README.txt" | sed 's/^see "//; s/"$//' | sort -u)
# The web page of the nightly task goes where the board's user may write.
for text in README.txt QUICKSTART.txt quorlin.txt; do
  if grep -F -- "--html" "$work/$top/$text" | grep -q -i 'inetpub.*\.html'; then
    echo "$text writes the web page into C:\inetpub"; exit 1
  fi
done
# The quick start: install, first run, the nightly task and the traps.
for step in 'C:\BBS\bin' 'quorlin.exe' 'schtasks /create' 'Run whether user is logged on or not' "ANSI" "CRLF"; do
  grep -qF "$step" "$work/$top/QUICKSTART.txt" || { echo "QUICKSTART.txt lacks \"$step\""; exit 1; }
done
LC_ALL=C grep -q $'[\x80-\xff]' "$work/$top/QUICKSTART.txt" && { echo "QUICKSTART.txt is not plain ASCII"; exit 1; }
grep -q "MIT License" "$work/$top/LICENSE.txt"
# The README and the manual in UTF-8, marked so that Notepad reads them so.
for text in README.txt quorlin.txt; do
  test "$(head -c 3 "$work/$top/$text" | od -An -tx1 | tr -d ' ')" = efbbbf || {
    echo "$text has no UTF-8 byte-order mark"; exit 1; }
  iconv -f UTF-8 -t UTF-8 "$work/$top/$text" >/dev/null
done
LC_ALL=C grep -q "Caf"$'\xc3\xa9' "$work/$top/quorlin.txt"

# Linked statically: only DLLs every Windows has.
dlls="$(x86_64-w64-mingw32-objdump -p "$work/$top/quorlin.exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)"
for dll in $dlls; do
  case "$(echo "$dll" | tr 'A-Z' 'a-z')" in
    kernel32.dll | msvcrt.dll) ;;
    *) echo "quorlin.exe needs $dll"; exit 1 ;;
  esac
done

faketime_lib=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  if [ -r "$candidate" ]; then faketime_lib="$candidate"; break; fi
done
test -n "$faketime_lib" || { echo "libfaketime is not installed (package faketime)"; exit 1; }

mkdir "$work/run"
cp "$work/$top/examples/News.TXT" "$work/$top/examples/Head.Ans" "$work/run/"
(cd "$work/run" &&
  setsid -w env TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="2026-12-22 13:05:09" \
    "$source/tests/wine-run" "$build/wineprefix" "$work/$top/quorlin.exe" >"$work/stdout" </dev/null)
cmp "$work/run/NEWS.ANS" "$source/tests/golden/News.Ans"
printf '\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n[  Done   \r\n' |
  cmp - "$work/stdout"
echo "1 passed, 0 failed"
