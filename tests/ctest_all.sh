#!/bin/sh
# Runs CTest in a build tree and fails when any test did not run (a skip, a missing program),
# so that a stage that lacks what it needs says so with a failure instead of passing.
# Usage: ctest_all.sh BUILD_DIR [ctest options...]
set -eu
dir=$1
shift
log=$(mktemp)
trap 'rm -f "$log" "$log.status"' EXIT
{
    status=0
    (cd "$dir" && ctest --output-on-failure --no-tests=error "$@") 2>&1 || status=$?
    echo "$status" >"$log.status"
} | tee "$log"
status=$(cat "$log.status")
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^The following tests did not run:' "$log"; then
    echo "FAIL: tests were skipped in $dir (install what they need)" >&2
    exit 1
fi
