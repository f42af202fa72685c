#!/bin/sh
# Unpacks the zip into an empty folder, checks the licences it carries and starts its
# vozelim.exe under wine (check_window.sh).
# Usage: check_zip.sh <zip> <scratch folder>   (WINEPREFIX and HOME set by the caller)
set -eu
zip_file=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
unzip -q "$zip_file" -d "$scratch"
# The licence of every library linked in, statically or as a DLL.
for licence in GPL-3 Qt mpg123 soxr soxr-copyright LGPL-2.1 LGPL-3 gcc-runtime mingw-w64; do
    if [ ! -s "$scratch/vozelim/licencas/$licence.txt" ]; then
        echo "The zip lacks the licence licencas/$licence.txt" >&2
        exit 1
    fi
done

sh "$(dirname "$0")/check_window.sh" "$scratch/vozelim" "$scratch" "unpacked program"
