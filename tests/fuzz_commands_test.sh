#!/usr/bin/env bash
# The README's commands for a long fuzz run, exactly as written, in a
# directory laid out as the top of a clone (its build/ and tests/), after
# build/fuzz/ has been built. A long run is stopped after SECONDS with
# Ctrl-C, as a user stops one (SIGINT to its whole process group); every
# other command must succeed. Then each corpus the commands name has grown,
# the directory holds nothing else but libFuzzer's -jobs logs (no finding),
# and nothing is left in the temporary directory.
#
#   tests/fuzz_commands_test.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
work="$(mktemp -d /tmp/quorlin-fuzz-commands-XXXXXX)"
trap 'rm -rf "$work"' EXIT
top="$work/clone"
mkdir -p "$top" "$work/tmp"
ln -s "$root/build" "$top/build"
ln -s "$root/tests" "$top/tests"

# The indented lines of the fuzzing section, but the build itself.
mapfile -t commands < <(sed -n '/^## Fuzzing/,/^## [^F]/p' "$root/README.md" |
  sed -n 's/^    \(.*\)$/\1/p' | grep -v '^\./setup ')
((${#commands[@]} >= 5)) || { echo "the README's fuzzing commands are not found" >&2; exit 1; }

fail() { echo "FAILED: $*" >&2; exit 1; }
for command in "${commands[@]}"; do
  echo "\$ $command"
  if [[ "$command" == *-max_total_time=* ]]; then
    (cd "$top" && TMPDIR="$work/tmp" exec setsid bash -c "$command" >"$work/run.log" 2>&1) &
    runner=$!
    sleep "$seconds"
    kill -INT -- "-$runner" 2>/dev/null || fail "the run ended before it was stopped: $(tail -n 5 "$work/run.log")"
    wait "$runner" || true
    grep -q "run interrupted" "$work/run.log" "$top"/fuzz-*.log 2>/dev/null ||
      fail "no run was interrupted: $(tail -n 5 "$work/run.log")"
  else
    (cd "$top" && TMPDIR="$work/tmp" bash -c "$command") >"$work/run.log" 2>&1 ||
      fail "$(tail -n 20 "$work/run.log")"
  fi
done

for corpus in $(printf '%s\n' "${commands[@]}" | sed -n 's/^mkdir -p \(.*\)$/\1/p'); do
  found=$(find "$top/$corpus" -type f | wc -l)
  ((found > 0)) || fail "$corpus holds nothing"
  echo "$corpus: $found inputs"
done
others=$(cd "$top" && ls -A | grep -v -x -e build -e tests -e 'fuzz-[0-9]*\.log' \
  $(printf '%s\n' "${commands[@]}" | sed -n 's/^mkdir -p \(.*\)$/-e \1/p') || true)
[ -z "$others" ] || fail "left in the directory: $others"
# A helper removes a target's scratch directory just after the target ends.
for _ in $(seq 50); do
  [ -z "$(ls -A "$work/tmp")" ] && break
  sleep 0.1
done
[ -z "$(ls -A "$work/tmp")" ] || fail "left in the temporary directory: $(ls -A "$work/tmp")"
echo "The README's fuzz commands work as written"
