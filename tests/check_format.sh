#!/bin/sh
# Fails when a C++ source strays from .clang-format, or when that file is missing.
# Usage: check_format.sh <repository folder>
set -eu
cd "$1"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror --style=file --fallback-style=none
