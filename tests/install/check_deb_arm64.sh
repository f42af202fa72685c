#!/bin/sh
# The arm64 packages hold arm64 programs, and the command line's runs under user-mode
# emulation with the arm64 libraries that multiarch installs on this machine: it shows its
# version and speaks into a WAV file.
# Usage: check_deb_arm64.sh   (from the repository's top folder)
set -eu
top=$(pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for package in vozelim-cli vozelim; do
    set -- "$top"/dist/"$package"_*_arm64.deb
    [ -f "$1" ] || fail "no dist/${package}_*_arm64.deb (make deb)"
    [ "$(dpkg-deb -f "$1" Architecture)" = arm64 ] || fail "$1 is not for arm64"
    dpkg-deb -x "$1" "$tmp/$package"
    for program in "$tmp/$package"/usr/bin/*; do
        kind=$(file -b "$program")
        case $kind in
        "ELF 64-bit LSB pie executable, ARM aarch64"*) ;;
        *) fail "$(basename "$program") is $kind" ;;
        esac
    done
done

# What vozelim-cli depends on, for arm64 (or for every architecture).
deb=$(ls "$top"/dist/vozelim-cli_*_arm64.deb)
missing=""
for name in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/[ (].*//; s/^ *//' | sed '/^$/d'); do
    dpkg-query -W -f='${Status}\n' "$name:arm64" 2>/dev/null | grep -q 'install ok installed' ||
        dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $name:arm64"
done
[ -z "$missing" ] || fail "arm64 libraries missing:$missing"

cli=$tmp/vozelim-cli/usr/bin/vozelim-cli
version=$(qemu-aarch64-static "$cli" --version) || fail "vozelim-cli --version under qemu"
[ "$version" = "vozelim-cli $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed $version"
qemu-aarch64-static "$cli" --perfil echolink -o "$tmp/ola.wav" "Olá, repetidora." 2>"$tmp/err" ||
    { cat "$tmp/err" >&2; fail "vozelim-cli under qemu could not speak"; }
kind=$(file -b "$tmp/ola.wav")
case $kind in
*"WAVE audio, Microsoft PCM, 16 bit, mono 8000 Hz"*) ;;
*) fail "the arm64 program wrote $kind" ;;
esac
[ "$(stat -c %s "$tmp/ola.wav")" -gt 4044 ] || fail "the arm64 program wrote less than a quarter of a second"
echo "arm64 packages: arm64 programs; vozelim-cli ran under qemu ($version) and spoke"
