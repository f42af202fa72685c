#!/bin/sh
# Builds the Debian packages for each architecture named (the build machine's own, or arm64
# and armhf cross-built), each from a copy of the tree below build/deb/<arch> so that neither
# the checkout nor its parent folder receives dpkg-buildpackage's files, checks them with
# lintian and leaves the .deb files in dist/.
# Usage: build_debs.sh <jobs> <arch>...   (run from the repository's top folder)
set -eu
jobs=$1
shift
top=$(pwd)
native=$(dpkg --print-architecture)
mkdir -p "$top/dist"
# Rebuilds reuse earlier compilations when ccache is there.
if [ -d /usr/lib/ccache ]; then
    PATH=/usr/lib/ccache:$PATH
    export CCACHE_DIR="${CCACHE_DIR:-$top/build/ccache}"
fi

changes=""
for arch in "$@"; do
    work=$top/build/deb/$arch
    rm -rf "$work"
    mkdir -p "$work/vozelim"
    tar -C "$top" --exclude=./.git --exclude=./build --exclude=./dist -cf - . | tar -C "$work/vozelim" -xf -
    # The tests ran before, on these same sources: the package build leaves them out. No
    # debug information either (no -dbgsym packages): it would slow every compilation.
    if [ "$arch" = "$native" ]; then
        flags=""
    else
        flags="-a $arch -Pcross"
    fi
    echo "Building the $arch packages in $work"
    # shellcheck disable=SC2086
    (cd "$work/vozelim" && DEB_BUILD_OPTIONS="nocheck noddebs parallel=$jobs" \
        DEB_CFLAGS_STRIP=-g DEB_CXXFLAGS_STRIP=-g \
        dpkg-buildpackage -us -uc -b $flags -Pnocheck >"$work/build.log" 2>&1) ||
        { tail -n 40 "$work/build.log" >&2; echo "dpkg-buildpackage failed for $arch: $work/build.log" >&2; exit 1; }
    for deb in "$work"/vozelim*_"$arch".deb; do
        cp "$deb" "$top/dist/"
        echo "dist/$(basename "$deb")"
    done
    changes="$changes $work/vozelim_$(dpkg-parsechangelog -l "$work/vozelim/debian/changelog" -S Version)_$arch.changes"
done
# Once for all the packages.
echo "lintian on the packages"
# shellcheck disable=SC2086
lintian --fail-on error $changes
