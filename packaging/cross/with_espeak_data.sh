#!/bin/sh
# Runs a command with eSpeak NG's data for a cross-built architecture copied onto a tmpfs
# (ESPEAK_DATA_PATH). Under qemu's user-mode emulation a 32-bit program reads folders through
# the 64-bit kernel's calls, and ext4 then hands out 64-bit positions that its 32-bit readdir
# refuses (EOVERFLOW): eSpeak NG would find no voice. A tmpfs's positions are small.
# Usage: with_espeak_data.sh <GNU triplet> <command> [argument...]
set -eu
triplet=$1
shift
data=$(mktemp -d /dev/shm/vozelim-espeak.XXXXXX)
trap 'rm -rf "$data"' EXIT
cp -r "/usr/lib/$triplet/espeak-ng-data" "$data/"
status=0
ESPEAK_DATA_PATH=$data "$@" || status=$?
exit "$status"
