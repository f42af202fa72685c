#!/bin/sh
# `make run` starts the window in the home folder, outside the source tree, so that a first
# try's file lands there. A stand-in for the program records where it was started; the build
# step is left out.
# Usage: check_make_run.sh SOURCE_DIR
set -eu
source=$(cd "${1:?usage: check_make_run.sh SOURCE_DIR}" && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/make-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
mkdir "$work/bin" "$work/home"
printf '#!/bin/sh\npwd -P > "%s/started_in"\n' "$work" >"$work/bin/vozelim"
chmod +x "$work/bin/vozelim"

(cd "$source" && env -u MAKEFLAGS -u MAKELEVEL HOME="$work/home" \
    make -s -o build run BUILD_DIR="$work/bin")
started=$(cat "$work/started_in")
case "$started" in
"$source" | "$source"/*)
    echo "FAIL: make run started the window in the source tree: $started" >&2
    exit 1
    ;;
esac
if [ "$started" != "$work/home" ]; then
    echo "FAIL: make run started the window in $started, not the home folder" >&2
    exit 1
fi
