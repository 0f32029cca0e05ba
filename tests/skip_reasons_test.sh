#!/usr/bin/env bash
# tools/skip-reasons on the JUnit file of a real ctest run: a scratch
# project whose tests skip as GoogleTest skips (its "Skipped" line, the
# message, then "[  SKIPPED ]", caught by the pattern gtest_discover_tests
# sets) and as a script skips (a "Skipped: " line and status 77), beside
# tests that pass and fail. Each reason comes once, with the tests that
# gave it; tests that ran are not named.
#
#   tests/skip_reasons_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/quorlin-skip-reasons-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
function(gtest_skip name message)
  add_test(NAME ${name} COMMAND printf "[ RUN      ] ${name}\n/src/a_test.cpp:12: Skipped\n${message}\n[  SKIPPED ] ${name} (0 ms)\n")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
gtest_skip(Terminal.Colours "the Windows program under wine: <its console> & \"quotes\"")
gtest_skip(Faults.HeldFile "libfaketime is not installed (package faketime)")
gtest_skip(Faults.FullDisk "libfaketime is not installed (package faketime)")
gtest_skip(Faults.ReadOnly "libfaketime is not installed (package faketime)")
gtest_skip(Faults.Silent "")
add_test(NAME Recipes.Cron COMMAND sh -c "echo '$ cd /srv'; echo 'Skipped: no mount namespace here'; exit 77")
set_tests_properties(Recipes.Cron PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Compile.Passes COMMAND sh -c "echo 'Skipped: not really'")
add_test(NAME Compile.Fails COMMAND sh -c "echo 'x: Skipped'; echo no; exit 1")
EOF
cmake -S "$work/project" -B "$work/build" >/dev/null
(cd "$work/build" && ctest --output-junit "$work/junit.xml" >/dev/null 2>&1) || true
reasons="$("$root/tools/skip-reasons" "$work/junit.xml")"
expected='Terminal.Colours: the Windows program under wine: <its console> & "quotes"
Faults.HeldFile, Faults.FullDisk and 1 more: libfaketime is not installed (package faketime)
Faults.Silent: no reason given
Recipes.Cron: no mount namespace here'
[ "$reasons" = "$expected" ] || { printf 'FAILED: the reasons are\n%s\n' "$reasons" >&2; exit 1; }
echo "Each skipped test's reason is found"
