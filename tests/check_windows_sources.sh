#!/bin/sh
# Checks that the Windows-only sources compile, with the mingw-w64 cross compiler.
# Usage: check_windows_sources.sh <src folder>
set -eu
src=$1
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
status=0
# Every file named for Windows, so that a new one cannot be forgotten here; those that use
# Qt need Qt built for Windows, and the cross build (make windows) compiles them.
for file in $(cd "$src" && find . -name '*_win.cpp' -o -name 'sapi_*.cpp' | sort); do
    if grep -q '^#include <Q' "$src/$file"; then
        continue
    fi
    if ! "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror \
            -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
            -I"$src" "$src/$file"; then
        echo "does not compile for Windows: $file" >&2
        status=1
    fi
done
exit $status
