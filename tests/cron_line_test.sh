#!/usr/bin/env bash
# The README's crontab lines, exactly as written, run the way cron runs
# them: the command by /bin/sh with cron's environment (PATH=/usr/bin:/bin
# and what the crontab's own assignments set, nothing else), its unescaped
# % signs turned into line ends as cron turns them, no terminal; against
# each install route the README gives, in turn: a copy installed by
# `cmake --install` under /usr/local, and one in /usr/bin where the Debian
# package puts it. The lines name /srv/bbs/news, /usr/local and /usr/bin,
# so each run is in a mount namespace of its own where a fresh /srv holds
# the example, /usr/local is the installed copy or empty, and /usr/bin
# holds the installed quorlin or none.
# A good run compiles the news and logs its lines, each with the date and
# time of the run and a plain LF at its end; a second run while the lock
# is held is skipped and leaves the log alone.
#
#   cron_line_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 when no mount namespace can be made here.
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d /tmp/quorlin-cron-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The crontab of the nightly section: its assignments, then the line of
# five time fields and the command.
crontab="$(sed -n '/^## Running it every night/,/^## [^R]/p' "$source/README.md" |
  sed -n '/^    [A-Z_]*=/,/^$/s/^    //p')"
line="$(sed -n 's/^\([0-9*][0-9*/,-]* .*\)$/\1/p' <<<"$crontab" | head -n 1)"
[ -n "$line" ] || fail "no crontab line in the README's nightly section"
assignments=()
while IFS= read -r assignment; do assignments+=("$assignment"); done < <(grep -E '^[A-Z_]+=' <<<"$crontab")
read -r _ _ _ _ _ command <<<"$line"
# cron's reading of the command: \% is a %, and the first bare % ends the
# command, the rest going to its standard input.
command="$(sed 's/\\%/\x01/g' <<<"$command" | cut -d% -f1 | tr '\001' '%')"
echo "\$ ${assignments[*]} $command"
# The manual page's EXAMPLES give the same crontab.
manual="$(groff -man -Tascii -P-cbou "$source/man/quorlin.1.in" 2>/dev/null | sed -n '/^EXAMPLES/,/^SEE ALSO/p' |
  sed -n 's/^ *\(PATH=.*\)$/\1/p; s/^ *\([0-9*][0-9*\/,-]* [0-9*].* quorlin .*\)$/\1/p')"
[ "$manual" = "$(grep -v '^$' <<<"$crontab")" ] || fail "the manual page's crontab is not the README's: $manual"

cmake --install "$build" --prefix "$work/local" >/dev/null
mkdir -p "$work/package/bin" "$work/none" "$work/upper" "$work/overlay"
cp "$work/local/bin/quorlin" "$work/package/bin/quorlin"
cp "$source/examples/News.TXT" "$source/examples/Head.Ans" "$work/"

namespace=(unshare --mount)
if [ "$(id -u)" -ne 0 ]; then namespace+=(--map-root-user); fi
if ! "${namespace[@]}" true 2>/dev/null || [ ! -d /srv ] || [ ! -d /usr/local ]; then
  echo "Skipped: no private mount namespace can be made here (unshare), or /srv or /usr/local is missing"
  exit 77
fi

# route NAME LOCAL BIN: the crontab run in a namespace where /usr/local is
# LOCAL and /usr/bin has BIN's quorlin (or none), its status and the state
# it leaves after each run.
route() {
  rm -rf "$work/upper" "$work/overlay" && mkdir -p "$work/upper" "$work/overlay"
  "${namespace[@]}" bash -euo pipefail -c '
    work="$1" local="$2" bin="$3" command="$4"
    shift 4
    mount --bind "$local" /usr/local
    mount -t tmpfs tmpfs /srv
    # /usr/bin with the package'"'"'s quorlin, or without any.
    if [ -e /usr/bin/quorlin ]; then mount --bind /dev/null /usr/bin/quorlin; fi
    if [ -e "$bin/quorlin" ]; then
      mount -t tmpfs tmpfs "$work/overlay"
      mkdir "$work/overlay/upper" "$work/overlay/work"
      cp "$bin/quorlin" "$work/overlay/upper/quorlin"
      mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$work/overlay/upper,workdir=$work/overlay/work" /usr/bin
    fi
    mkdir -p /srv/bbs/news
    cp "$work/News.TXT" "$work/Head.Ans" /srv/bbs/news/
    as_cron() {
      status=0
      (cd / && env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME=/ LOGNAME=root "$@" \
        setsid /bin/sh -c "$command" </dev/null >"$work/mail" 2>&1) || status=$?
      echo "$status" >"$work/status.$run"
      cp /srv/bbs/news/quorlin.log "$work/log.$run" 2>/dev/null || : >"$work/log.$run"
      cp /srv/bbs/news/NEWS.ANS "$work/news.$run" 2>/dev/null || true
    }
    run=first as_cron "$@"
    exec 9>/srv/bbs/news/quorlin.lock
    flock 9
    run=locked as_cron "$@"
  ' cron-line "$work" "$2" "$3" "$command" "${assignments[@]}"

  test -z "$(cat "$work/mail")" || fail "$1: cron would mail: $(cat "$work/mail")"
  [ "$(cat "$work/status.first")" = 0 ] ||
    fail "$1: status $(cat "$work/status.first"): $(cat "$work/log.first")"
  grep -q '^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] \[  Done   $' "$work/log.first" ||
    fail "$1: no good run in the log: $(cat "$work/log.first")"
  # Every line dated, none with a CR.
  ! grep -v '^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] ' "$work/log.first" ||
    fail "$1: a log line without its date"
  ! grep -q $'\r' "$work/log.first" || fail "$1: a CR in the log"
  [ "$(tail -c 1 "$work/log.first" | od -An -c | tr -d ' ')" = '\n' ] || fail "$1: the log does not end in LF"
  test -s "$work/news.first" || fail "$1: no NEWS.ANS"
  # The footers' time and date take the same room whatever the clock says.
  [ "$(wc -c <"$work/news.first")" = "$(wc -c <"$source/tests/golden/News.Ans")" ] ||
    fail "$1: NEWS.ANS is not the example's news"
  cmp -s "$work/log.first" "$work/log.locked" || fail "$1: a run under a held lock wrote to the log"
  echo "$1: the README's crontab works as written"
}

route "installed under /usr/local" "$work/local" "$work/none"
route "the Debian package's /usr/bin" "$work/none" "$work/package/bin"
