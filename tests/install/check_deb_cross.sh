#!/bin/sh
# A cross-built architecture's packages (arm64 or armhf) hold that architecture's programs and
# the same files as this machine's packages, and the command line's runs under user-mode
# emulation with the libraries that multiarch installs here: it shows its version and speaks
# into a WAV file.
# Usage: check_deb_cross.sh ARCH   (from the repository's top folder, after make deb)
set -eu
arch=$1
top=$(pwd)
native=$(dpkg --print-architecture)
case $arch in
arm64) elf="ELF 64-bit LSB pie executable, ARM aarch64" qemu=qemu-aarch64-static triplet=aarch64-linux-gnu ;;
armhf) elf="ELF 32-bit LSB pie executable, ARM, EABI5" qemu=qemu-arm-static triplet=arm-linux-gnueabihf ;;
*) echo "check_deb_cross.sh: no check for $arch" >&2; exit 2 ;;
esac
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The one package of that name and architecture in dist/.
package_file() {
    set -- "$top"/dist/"$1"_*_"$2".deb
    [ -f "$1" ] && [ $# -eq 1 ] || fail "not one dist/$(basename "$1") (make deb)"
    echo "$1"
}

for package in vozelim-cli vozelim; do
    deb=$(package_file "$package" "$arch")
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not for $arch"
    dpkg-deb -x "$deb" "$tmp/$package"
    for program in "$tmp/$package"/usr/bin/*; do
        kind=$(file -b "$program")
        case $kind in
        "$elf"*) ;;
        *) fail "$(basename "$program") of the $arch package is $kind" ;;
        esac
    done
    # The same files as the native package: nothing left out or added by the cross build.
    native_deb=$(package_file "$package" "$native")
    dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$tmp/$package.files"
    dpkg-deb -c "$native_deb" | awk '{print $6}' | sort >"$tmp/$package.native"
    diff "$tmp/$package.native" "$tmp/$package.files" >"$tmp/$package.diff" ||
        { cat "$tmp/$package.diff" >&2; fail "the $arch $package holds other files than the $native one"; }
done

# What vozelim-cli depends on, for that architecture (or for every architecture).
deb=$(package_file vozelim-cli "$arch")
missing=""
for name in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/[ (].*//; s/^ *//' | sed '/^$/d'); do
    dpkg-query -W -f='${Status}\n' "$name:$arch" 2>/dev/null | grep -q 'install ok installed' ||
        dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $name:$arch"
done
[ -z "$missing" ] || fail "$arch libraries missing:$missing"

cli=$tmp/vozelim-cli/usr/bin/vozelim-cli
version=$("$qemu" "$cli" --version) || fail "vozelim-cli --version under qemu"
[ "$version" = "vozelim-cli $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed $version"
sh "$top/packaging/cross/with_espeak_data.sh" "$triplet" \
    "$qemu" "$cli" --perfil echolink -o "$tmp/ola.wav" "Olá, repetidora." 2>"$tmp/err" ||
    { cat "$tmp/err" >&2; fail "vozelim-cli under qemu could not speak"; }
kind=$(file -b "$tmp/ola.wav")
case $kind in
*"WAVE audio, Microsoft PCM, 16 bit, mono 8000 Hz"*) ;;
*) fail "the $arch program wrote $kind" ;;
esac
[ "$(stat -c %s "$tmp/ola.wav")" -gt 4044 ] || fail "the $arch program wrote less than a quarter of a second"
echo "$arch packages: $arch programs, the $native packages' files; vozelim-cli ran under qemu ($version) and spoke"
