#!/bin/sh
# Packs the Windows program with exactly the DLLs it loads: the executables' imports are
# followed, DLL by DLL, through the runtime folders; what is not found there is Windows' own.
# Usage: pack_zip.sh <build tree> <zip> <runtime folder>...
set -eu
tree=$1
zip_file=$2
shift 2
qt_plugins=$(dirname "$1")/plugins
# The toolchain's own libraries (static), whose licence notices it keeps.
deps=$(dirname "$(dirname "$1")")/deps
here=$(cd "$(dirname "$0")" && pwd)
stage=$tree/zip/vozelim
strip=x86_64-w64-mingw32-strip
objdump=x86_64-w64-mingw32-objdump

rm -rf "$tree/zip"
mkdir -p "$stage/platforms" "$stage/tls" "$stage/licencas"
for program in vozelim vozelim-cli; do
    [ -f "$tree/$program.exe" ] && cp "$tree/$program.exe" "$stage/"
done
cp "$qt_plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_plugins/tls/qschannelbackend.dll" "$stage/tls/"

# Breadth-first over the imports of everything in the folder.
todo=$(find "$stage" -name '*.exe' -o -name '*.dll')
while [ -n "$todo" ]; do
    next=""
    for file in $todo; do
        for dll in $("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
            [ -n "$(find "$stage" -maxdepth 1 -iname "$dll")" ] && continue
            for dir in "$@"; do
                found=$(find "$dir" -maxdepth 1 -iname "$dll" | head -n 1)
                if [ -n "$found" ]; then
                    cp "$found" "$stage/"
                    next="$next $stage/$(basename "$found")"
                    break
                fi
            done
        done
    done
    todo=$next
done
find "$stage" -name '*.exe' -o -name '*.dll' | while read -r file; do "$strip" --strip-unneeded "$file"; done

# Licences of what the zip carries: Qt (LGPL 3), mpg123 and libsoxr (LGPL 2.1; libsoxr's
# notice comes with the toolchain that built it, and Debian's copyright file of the same
# source adds the terms of the FFT and Bessel code inside it), GCC's runtime and
# mingw-w64's (their own terms, in Debian's copyright files).
cp /usr/share/common-licenses/LGPL-3 "$stage/licencas/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licencas/GPL-3.txt"
cp /usr/share/common-licenses/LGPL-2.1 "$stage/licencas/LGPL-2.1.txt"
cp /usr/share/doc/libqt6core6/copyright "$stage/licencas/Qt.txt"
cp /usr/share/doc/libmpg123-0/copyright "$stage/licencas/mpg123.txt"
cp "$deps/share/licences/soxr/LICENCE" "$stage/licencas/soxr.txt"
cp /usr/share/doc/libsoxr0/copyright "$stage/licencas/soxr-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licencas/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licencas/mingw-w64.txt"
# Windows' Notepad wants CR LF.
sed 's/$/\r/' "$here/LEIA-ME.txt" > "$stage/LEIA-ME.txt"

mkdir -p "$(dirname "$zip_file")"
rm -f "$zip_file"
(cd "$tree/zip" && zip -q -r -X -9 "$zip_file" vozelim)
echo "Packed $zip_file:"
(cd "$stage" && find . -type f | sort | sed 's|^\./|  |')
