#!/bin/sh
# The version is written once, in CMakeLists.txt's project(): the files that cannot be made
# from it at build time (the Debian changelog, the vcpkg manifest) say the same, the files made
# from it (the manual pages, the software-centre description) say it, and no other file of
# the tree writes it out.
# Usage: check_version.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
src=$1
build=$2
version=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

changelog=$(sed -n '1s/^vozelim (\([^)]*\)).*/\1/p' "$src/debian/changelog")
# A Debian revision (0.2.0-1) may follow the program's version.
case $changelog in
"$version" | "$version"-*) ;;
*) fail "debian/changelog's latest entry is $changelog, the project is $version" ;;
esac
grep -q "^  \"version-string\": \"$version\",\$" "$src/vcpkg.json" ||
    fail "vcpkg.json's version-string is not $version"
for made in man/vozelim.1 man/vozelim-cli.1; do
    grep -q "^\.TH .* \"Vozelim $version\" " "$build/data/$made" ||
        fail "$build/data/$made does not name Vozelim $version"
done
grep -q "<release version=\"$version\" " "$build/data/io.github.vozelim.vozelim.metainfo.xml" ||
    fail "the software-centre description's latest release is not $version"

# Anywhere else the version is a word "VERSION" or made from the one above.
others=$(cd "$src" && grep -rlwF --exclude-dir=.git --exclude-dir=build --exclude-dir=dist \
    -e "$version" . | sed 's|^\./||' | grep -vxE 'CMakeLists.txt|debian/changelog|vcpkg.json' || true)
[ -z "$others" ] || fail "$version written out in: $(echo $others)"
echo "version $version in CMakeLists.txt, agreed by debian/changelog and vcpkg.json, made into the rest"
