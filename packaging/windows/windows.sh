#!/bin/sh
# Cross-builds Vozelim for 64-bit Windows, runs the test suite under wine, packs the zip a
# Windows user unpacks and the installer (.msi) with the same files, then starts the zip's
# program, and installs, starts and removes the installer's, under wine as a user would.
# Usage: windows.sh <toolchain .tar.xz> <jobs>   (run from the repository's top folder)
set -eu
toolchain=$1
jobs=${2:-2}
top=$(pwd)
build=$top/build
tools=$build/windows-x64
tree=$build/windows
zip_file=$top/dist/vozelim-windows-x64.zip
here=$top/packaging/windows

# The toolchain, unpacked again whenever the archive changes.
stamp="$(stat -c '%s %Y' "$toolchain") $toolchain"
if [ ! -f "$tools/.unpacked" ] || [ "$(cat "$tools/.unpacked")" != "$stamp" ]; then
    echo "Unpacking $toolchain"
    rm -rf "$tools"
    mkdir -p "$build"
    tar -xJf "$toolchain" -C "$build"
    echo "$stamp" > "$tools/.unpacked"
fi

# Wine keeps everything below build/: its prefix, and a home of its own for what it would
# otherwise write into the user's (caches, menu entries).
export WINEPREFIX="$build/wine-prefix"
export HOME="$build/wine-home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export WINEDEBUG=-all
# No Mono or Gecko download offers, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The tests and the zip's check see one font set (see wine-fonts.conf): wine's font cache in
# the prefix then never switches between two.
mkdir -p "$build/wine-fonts"
sed "s|WINE_FONT_CACHE|$build/wine-fonts/cache|" "$here/wine-fonts.conf" >"$build/wine-fonts/fonts.conf"
export FONTCONFIG_FILE="$build/wine-fonts/fonts.conf"
runtime_dirs="$tools/qt6/bin /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib"
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
fi
# One server for every start (each start would otherwise boot its own); stopped at the end.
# A server still running from an earlier start is asked to stay instead.
wineserver -p 2>/dev/null || wineserver -p || true
trap 'wineserver -k 2>/dev/null || true' EXIT INT TERM
# Wine's own services start with the first program and keep its output open: started here,
# they hold /dev/null rather than CTest's pipes (which CTest would wait on for ever).
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
# So do COM's service, which the first COM object (SAPI's) would start, and the desktop, which
# the first window would (every Qt event loop has one): a desktop started by one test lives
# on while the others use it and keeps that test's pipes open, and the tests running beside
# it then crawl from timeout to timeout.
wine net start rpcss >/dev/null 2>&1 </dev/null || true
wine explorer.exe /desktop >/dev/null 2>&1 </dev/null &

WINEPATH=$(echo "$runtime_dirs" | tr ' ' ';') cmake -S . -B "$tree" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DVOZELIM_TESTS=ON -DVOZELIM_WERROR=ON \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) \
    -DCMAKE_TOOLCHAIN_FILE="$tools/qt6/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$tree" -j "$jobs"
# The project's version, as CMake read it from project().
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $tree/CMakeCache.txt" >&2; exit 1; }
msi_file=$top/dist/Vozelim-$version-x64.msi

echo "Running the tests under wine"
status=0
(cd "$tree" && WINEPATH=$(echo "$runtime_dirs" | tr ' ' ';') \
    ctest --output-on-failure -j "$jobs") || status=$?
log=$tree/Testing/Temporary/LastTest.log
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | awk '{s+=$1} END {print s+0}')
# Each skipped test by name, with the reason its test gave.
skips=$(awk '/: Skipped$/ { getline reason; next }
    /^\[  SKIPPED \] [^ ]+ \(/ { print "  " $4 ": " reason; reason = "" }' "$log")
echo "Under wine: $passed tests passed, $(printf '%s' "$skips" | grep -c . || true) skipped"
[ -z "$skips" ] || echo "$skips"
[ "$status" -eq 0 ] || { echo "Windows tests failed" >&2; exit "$status"; }

sh "$here/pack_zip.sh" "$tree" "$zip_file" $runtime_dirs
sh "$here/pack_msi.sh" "$tree/zip/vozelim" "$msi_file" "$version"
sh "$here/check_zip.sh" "$zip_file" "$build/windows-zip-check"
# The installer is tried over an older version of itself: the same files and one more, which
# the upgrade must take away.
# (Windows Installer's versions go up to 255.255.65535.)
older_version=$(echo "$version" | awk -F. '{ if ($3 > 0) $3--; else if ($2 > 0) { $2--; $3 = 65535 }
    else { $1--; $2 = 255; $3 = 65535 } print $1 "." $2 "." $3 }')
older_stage=$build/windows-msi-older/vozelim
rm -rf "$build/windows-msi-older"
mkdir -p "$older_stage"
cp -a "$tree/zip/vozelim/." "$older_stage/"
echo "antigo" >"$older_stage/antigo.txt"
sh "$here/pack_msi.sh" "$older_stage" "$build/windows-msi-older/Vozelim-$older_version-x64.msi" "$older_version"
sh "$here/check_msi.sh" "$msi_file" "$build/windows-msi-older/Vozelim-$older_version-x64.msi" \
    "$tree/zip/vozelim" "$version" "$build/windows-msi-check"
