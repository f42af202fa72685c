#!/bin/sh
# Installs a build into a temporary prefix and below a DESTDIR, checks what a desktop
# needs (the programs, a valid menu entry and software-centre description, the icon at
# every menu size, the manual pages), then takes it away again with `make uninstall`.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$(cd "$2" && pwd)
id=io.github.vozelim.vozelim
tmp=$(mktemp -d)
manifest=$build/install_manifest.txt

# The build's manifest belongs to a real `make install`: it is put back as it was.
if [ -f "$manifest" ]; then cp "$manifest" "$tmp/manifest.kept"; fi
restore() {
    if [ -f "$tmp/manifest.kept" ]; then cp "$tmp/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap restore EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A PNG's width and height, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | {
        read -r a b c d e f g h
        echo "$(((a << 24) | (b << 16) | (c << 8) | d))x$(((e << 24) | (f << 16) | (g << 8) | h))"
    }
}

check_tree() {
    root=$1
    [ -x "$root/bin/vozelim" ] || fail "bin/vozelim missing in $root"
    if [ -e "$build/vozelim-cli" ]; then
        [ -x "$root/bin/vozelim-cli" ] || fail "bin/vozelim-cli missing in $root"
    fi
    desktop=$root/share/applications/$id.desktop
    metainfo=$root/share/metainfo/$id.metainfo.xml
    [ -f "$desktop" ] || fail "$desktop missing"
    [ -f "$metainfo" ] || fail "$metainfo missing"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
    # The description together with the entry and icons it refers to.
    appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the tree $root"
    grep -qx "Icon=$id" "$desktop" || fail "the entry names another icon"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the description launches another entry"
    for page in vozelim vozelim-cli; do
        [ -f "$root/share/man/man1/$page.1" ] || fail "manual page $page.1 missing in $root"
    done
    icons=$root/share/icons/hicolor
    [ -f "$icons/scalable/apps/$id.svg" ] || fail "scalable icon missing"
    for size in 16 32 48 64 128 256; do
        png=$icons/${size}x${size}/apps/$id.png
        [ -f "$png" ] || fail "$png missing"
        [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png")"
    done
}

# The manifest lists every file below the prefix $2, each installed below DESTDIR $1 (empty
# for none), and nothing else was written there.
check_manifest() {
    [ -s "$manifest" ] || fail "empty install manifest"
    while IFS= read -r file || [ -n "$file" ]; do
        case $file in
        "$2"/*) [ -e "$1$file" ] || fail "$file listed but not installed" ;;
        *) fail "$file installed outside $2" ;;
        esac
    done <"$manifest"
    listed=$(grep -c "" "$manifest")
    present=$(find "$1$2" -type f | wc -l)
    [ "$listed" -eq "$present" ] || fail "$present files installed, $listed listed"
}

# `make uninstall` with DESTDIR $1 leaves no file below $2.
uninstall() {
    env -u MAKEFLAGS -u MAKELEVEL make -s -C "$src" uninstall BUILD_DIR="$build" DESTDIR="$1" >/dev/null
    left=$(find "$2" -type f)
    [ -z "$left" ] || fail "files left after uninstall: $left"
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"
check_manifest "" "$prefix"
uninstall "" "$prefix"

# A staged install, as packaging does: nothing may reach the real prefix.
stage=$tmp/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$stage/usr/local"
check_manifest "$stage" /usr/local
[ "$(find "$stage" -type f | wc -l)" -eq "$(grep -c "" "$manifest")" ] ||
    fail "files staged outside the prefix"
uninstall "$stage" "$stage"
echo "install, validation and uninstall: ok"
