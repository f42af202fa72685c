#!/bin/bash
# Runs every fuzz_* target of a build for a while on a working copy of its seed corpus.
# Usage: run.sh <build folder> <seconds per target> [targets at once]
# Seeds come from fuzz/corpus/<target>/; what a run adds stays in <build>/corpus/<target>/,
# and the input of a failure is kept in <build>/artifacts/.
set -euo pipefail
build=$1
seconds=$2
jobs=${3:-1}
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

run_one() {
    local target=$1 name
    name=$(basename "$target")
    mkdir -p "$build/corpus/$name"
    if [ -d "$seeds/$name" ]; then
        cp -R "$seeds/$name/." "$build/corpus/$name/"
    fi
    if "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "$build/corpus/$name" >"$build/logs/$name.log" 2>&1; then
        echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' \
            "$build/logs/$name.log" | grep -o '[0-9]*$') runs, no failure"
    else
        echo "$name FAILED; last lines of $build/logs/$name.log:" >&2
        tail -n 40 "$build/logs/$name.log" >&2
        return 1
    fi
}
export -f run_one
export build seconds seeds

targets=$(find "$build" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ -z "$targets" ]; then
    echo "no fuzz targets in $build" >&2
    exit 1
fi
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
