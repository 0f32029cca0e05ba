#!/bin/sh
# Every test of a build tree has a time limit of its own (TIMEOUT), the
# ones GoogleTest's discovery adds included, so that a test that hangs
# fails under its name instead of holding the whole run.
#
#   time_limits_test.sh BUILD_DIR
set -eu
ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
unlimited = [t["name"] for t in tests
             if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in t.get("properties", []))]
for name in unlimited:
    print("no time limit: " + name)
print("%d tests, %d without a time limit" % (len(tests), len(unlimited)))
sys.exit(1 if unlimited or not tests else 0)
'
