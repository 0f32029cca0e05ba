#!/usr/bin/env bash
# The README's cron line, exactly as written, run the way cron runs it:
# by /bin/sh with cron's PATH (/usr/bin:/bin) and nothing else in the
# environment, no terminal, against a copy installed by the README's
# `cmake --install` under /usr/local. The line names /srv/bbs/news and
# /usr/local, so it runs in a mount namespace of its own where a fresh
# /srv holds the example and /usr/local is the installed copy; a quorlin in
# /usr/bin is hidden there, so the line must find the copy it names.
# A good run compiles the news and logs its lines; a second run while the
# lock is held is skipped and leaves the news alone.
#
#   cron_line_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 when no mount namespace can be made here.
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d /tmp/quorlin-cron-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The crontab line of the nightly section: five time fields, then the command.
line="$(sed -n '/^## Running it every night/,/^## [^R]/p' "$source/README.md" |
  sed -n 's/^    \([0-9*][0-9*/,-]* .*\)$/\1/p' | head -n 1)"
[ -n "$line" ] || fail "no crontab line in the README's nightly section"
read -r _ _ _ _ _ command <<<"$line"
echo "\$ $command"

cmake --install "$build" --prefix "$work/local" >/dev/null
cp "$source/examples/News.TXT" "$source/examples/Head.Ans" "$work/"

namespace=(unshare --mount)
if [ "$(id -u)" -ne 0 ]; then namespace+=(--map-root-user); fi
if ! "${namespace[@]}" true 2>/dev/null || [ ! -d /srv ] || [ ! -d /usr/local ]; then
  echo "Skipped: no private mount namespace can be made here (unshare), or /srv or /usr/local is missing"
  exit 77
fi

# Run in the namespace: the board's files in place, then the line as cron
# runs it, its status and the state it leaves after each run.
"${namespace[@]}" bash -euo pipefail -c '
  work="$1" command="$2"
  mount --bind "$work/local" /usr/local
  mount -t tmpfs tmpfs /srv
  if [ -e /usr/bin/quorlin ]; then mount --bind /dev/null /usr/bin/quorlin; fi
  mkdir -p /srv/bbs/news
  cp "$work/News.TXT" "$work/Head.Ans" /srv/bbs/news/
  as_cron() {
    status=0
    (cd / && env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME=/ LOGNAME=root \
      setsid /bin/sh -c "$command" </dev/null >"$work/mail" 2>&1) || status=$?
    echo "$status" >"$work/status.$1"
    cp /srv/bbs/news/quorlin.log "$work/log.$1" 2>/dev/null || : >"$work/log.$1"
    cp /srv/bbs/news/NEWS.ANS "$work/news.$1" 2>/dev/null || true
  }
  as_cron first
  exec 9>/srv/bbs/news/quorlin.lock
  flock 9
  as_cron locked
' cron-line "$work" "$command"

test -z "$(cat "$work/mail")" || fail "cron would mail: $(cat "$work/mail")"
[ "$(cat "$work/status.first")" = 0 ] ||
  fail "status $(cat "$work/status.first"): $(cat "$work/log.first")"
grep -q '^\[  Done   ' "$work/log.first" || fail "no good run in the log: $(cat "$work/log.first")"
test -s "$work/news.first" || fail "no NEWS.ANS"
# The footers' time and date take the same room whatever the clock says.
[ "$(wc -c <"$work/news.first")" = "$(wc -c <"$source/tests/golden/News.Ans")" ] ||
  fail "NEWS.ANS is not the example's news"

[ "$(cat "$work/status.locked")" = 1 ] || fail "a run under a held lock ended $(cat "$work/status.locked")"
cmp -s "$work/log.first" "$work/log.locked" || fail "a run under a held lock wrote to the log"
echo "The README's cron line works as written"
