#!/usr/bin/env bash
# The conversions the warnings, the README and the manual page print, each
# run as printed by /bin/sh in a directory with the fault it mends: LF line
# ends in News.TXT and in a Head.Ans that holds escapes, UTF-8 with a
# byte-order mark, Windows-1252. After each, the tool has no warning of
# that fault left, and the file holds the bytes it should.
#
#   printed_commands_test.sh QUORLIN SOURCE_DIR
set -euo pipefail
quorlin="$(realpath "$1")"
source="$2"
work="$(mktemp -d /tmp/quorlin-printed-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v unix2dos >/dev/null || fail "unix2dos is not installed (package dos2unix; ./setup test installs it)"

crlf_news=$'COLOUR[11]Caf\x82 news\r\nSUBJECT[One]\r\nA line\r\n'
crlf_head=$'\x1b[1;34m\xdb\xb2 BANNER \xb2\xdb\x1b[0m\r\nsecond\r\n'
utf8_news=$'\xef\xbb\xbfCOLOUR[11]Caf\xc3\xa9 news\r\nSUBJECT[One]\r\nA line\r\n'
cp1252_news=$'COLOUR[11]\x93free\x94 caf\xe9 news\r\nSUBJECT[One]\r\nA line\r\n'
cp437_of_cp1252=$'COLOUR[11]"free" caf\x82 news\r\nSUBJECT[One]\r\nA line\r\n'

# fresh NEWS HEAD: a directory with these files.
fresh() {
  rm -rf "$work/dir" && mkdir "$work/dir"
  printf '%s' "$1" >"$work/dir/News.TXT"
  printf '%s' "$2" >"$work/dir/Head.Ans"
}
warnings() { (cd "$work/dir" && "$quorlin" --check 2>&1 >/dev/null) || true; }
# run WHERE COMMAND: the command as printed.
run() {
  echo "$1: \$ $2"
  (cd "$work/dir" && /bin/sh -c "$2") >"$work/out" 2>&1 || fail "$1: $2: $(cat "$work/out")"
}
# holds FILE BYTES WHERE
holds() { printf '%s' "$2" | cmp -s - "$work/dir/$1" || fail "$3: $1 is not as it should be: $(od -c "$work/dir/$1" | head)"; }
no_warning() { ! warnings | grep -q "$1" || fail "$2: still warned: $(warnings)"; }

# The warnings' own commands.
fresh "${crlf_news//$'\r'/}" "${crlf_head//$'\r'/}"
for name in News.TXT Head.Ans; do
  advice="$(warnings | sed -n "s/^quorlin: warning: $name has LF line ends.*Convert it with \\(.*\\) (package dos2unix).*/\\1/p")"
  [ -n "$advice" ] || fail "no unix2dos in the warning of $name: $(warnings)"
  run "the warning for $name" "$advice"
done
holds News.TXT "$crlf_news" "the warnings' unix2dos"
holds Head.Ans "$crlf_head" "the warnings' unix2dos"
no_warning "LF line ends" "the warnings' unix2dos"

fresh "$utf8_news" "$crlf_head"
advice="$(warnings | sed -n 's/^quorlin: warning: News.TXT [a-z ]*UTF-8.*Convert it with \(iconv .*\)$/\1/p' | head -n 1)"
[ -n "$advice" ] || fail "no iconv in the UTF-8 warning: $(warnings)"
run "the UTF-8 warning" "$advice"
holds News.TXT "$crlf_news" "the UTF-8 warning's iconv"
no_warning "UTF-8" "the UTF-8 warning's iconv"
ls "$work/dir" | grep -q '\.437$' && fail "iconv's new file was left behind"

fresh "$cp1252_news" "$crlf_head"
advice="$(warnings | sed -n 's/^quorlin: warning: News.TXT looks like Windows-1252.*Convert it with \(iconv .*\)$/\1/p')"
[ -n "$advice" ] || fail "no iconv in the Windows-1252 warning: $(warnings)"
run "the Windows-1252 warning" "$advice"
holds News.TXT "$cp437_of_cp1252" "the Windows-1252 warning's iconv"
no_warning "Windows-1252" "the Windows-1252 warning's iconv"

# A file that iconv cannot read through is left as it was.
fresh $'Caf\xc3\xa9 \xc3 broken\r\n' "$crlf_head"
utf8_advice="iconv -f UTF-8 -t CP437//TRANSLIT News.TXT >News.TXT.437 && mv News.TXT.437 News.TXT"
(cd "$work/dir" && /bin/sh -c "$utf8_advice" >/dev/null 2>&1) && fail "iconv took a broken file"
holds News.TXT $'Caf\xc3\xa9 \xc3 broken\r\n' "iconv on a broken file"

# The README's and the manual page's commands, found in their sections.
readme="$(sed -n '/^## Line ends, character sets/,/^## [^L]/p' "$source/README.md" | tr '\n' ' ')"
manual="$(groff -man -Tascii -P-cbou "$source/man/quorlin.1.in" 2>/dev/null | sed -n '/^LINE ENDS AND CHARACTER SETS/,/^THE CALLER/p')"
lf_readme="$(grep -o '`unix2dos [^`]*`' <<<"$readme" | tr -d '`')"
utf8_readme="$(grep -o '`iconv -f UTF-8 [^`]*`' <<<"$readme" | tr -d '`')"
cp1252_readme="$(grep -o '`iconv -f WINDOWS-1252 [^`]*`' <<<"$readme" | tr -d '`')"
lf_manual="$(sed -n 's/^ *\(unix2dos .*\)$/\1/p' <<<"$manual")"
utf8_manual="$(sed -n 's/^ *\(iconv -f UTF-8 .*\)$/\1/p' <<<"$manual")"
for found in lf_readme utf8_readme cp1252_readme lf_manual utf8_manual; do
  [ -n "${!found}" ] || fail "no command found for $found"
done
for where in readme manual; do
  lf="lf_$where" utf8="utf8_$where"
  fresh "${crlf_news//$'\r'/}" "${crlf_head//$'\r'/}"
  run "the $where" "${!lf}"
  holds News.TXT "$crlf_news" "the $where's unix2dos"
  holds Head.Ans "$crlf_head" "the $where's unix2dos"
  fresh "$utf8_news" "$crlf_head"
  run "the $where" "${!utf8}"
  holds News.TXT "$crlf_news" "the $where's iconv"
done
fresh "$cp1252_news" "$crlf_head"
run "the README" "$cp1252_readme"
holds News.TXT "$cp437_of_cp1252" "the README's Windows-1252 iconv"
echo "Every printed conversion works as printed"
