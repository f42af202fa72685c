#!/bin/sh
# Installs dist/vozelim-cli_*_<arch>.deb as a user would, into a clean minimal Debian 12
# made in a folder, with apt fetching its dependencies from Debian's archive: it speaks
# there, the README's cron example runs there as cron would, its help and manual page work,
# the default texts it installs make an SVXLink voice, it brought no graphical library, and
# a purge leaves nothing of it. The minimal system is made once and kept as a tarball below build/chroot.
# Usage: check_deb_chroot.sh   (from the repository's top folder; needs root)
set -eu
top=$(pwd)
arch=$(dpkg --print-architecture)
mirror=${VOZELIM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${VOZELIM_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" = 0 ] || fail "making a Debian system in a folder (chroot) needs root"
set -- "$top"/dist/vozelim-cli_*_"$arch".deb
[ -f "$1" ] || fail "no dist/vozelim-cli_*_$arch.deb (make deb)"
deb=$1
work=$top/build/chroot
mkdir -p "$work"
/usr/lib/apt/apt-helper download-file "$mirror/dists/bookworm/InRelease" "$work/probe" \
    >/dev/null 2>&1 || fail "Debian's archive cannot be reached at $mirror"
rm -f "$work/probe"

cache=$work/bookworm-minbase-$arch.tar
if [ ! -f "$cache" ]; then
    echo "Making a minimal Debian 12 in $cache"
    rm -rf "$cache.part"
    mmdebstrap --quiet --variant=minbase --format=tar --architectures="$arch" bookworm "$cache.part" \
        "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
        "deb $security bookworm-security main" </dev/null
    mv "$cache.part" "$cache"
fi

root=$work/root
cleanup() {
    for mount_point in "$root/dev/pts" "$root/dev" "$root/proc"; do
        if mountpoint -q "$mount_point"; then umount "$mount_point"; fi
    done
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cleanup
mkdir -p "$root"
tar -C "$root" -xf "$cache"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

in_root dpkg-query -W -f='${Package}\n' | sort >"$work/before"
in_root apt-get update -q >/dev/null || fail "apt inside the new system cannot reach $mirror"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "apt-get install of $(basename "$deb") failed"; }
in_root dpkg-query -W -f='${Package}\n' | sort >"$work/after"
comm -13 "$work/before" "$work/after" >"$work/brought"
echo "vozelim-cli brought $(grep -c . "$work/brought") packages"
# X11, OpenGL, Wayland, Vulkan and Qt's graphical modules. Debian's eSpeak NG plays through
# PulseAudio's client, which needs the X11 client library for its X11 session support: that
# library may come, and only for that client.
graphical=$(grep -E '^(libx11|libxcb|libxau|libxdmcp|libxext|libxrender|libxi6|libxkbcommon-x11|libgl1|libglx|libegl|libgles|libopengl|libglvnd|libdrm|libgbm|libwayland|libvulkan|mesa-|libqt6(gui|widgets|opengl|openglwidgets|multimediawidgets)|qt6-qpa-plugins)' \
    "$work/brought" || true)
for package in $graphical; do
    for user in $(in_root apt-cache rdepends --installed --no-recommends --no-suggests \
        --no-enhances --no-conflicts --no-breaks --no-replaces "$package" | tail -n +3 | tr -d ' |'); do
        [ "$user" = libpulse0 ] || echo "$graphical" | grep -qx "$user" ||
            fail "vozelim-cli brought the graphical package $package, for $user"
    done
done
[ -z "$graphical" ] || echo "X11 client libraries brought for PulseAudio's client alone: $(echo $graphical)"

in_root vozelim-cli --perfil svxlink -o /tmp/ola.wav "Olá" || fail "vozelim-cli failed in the new system"
kind=$(file -b "$root/tmp/ola.wav")
case $kind in
*"WAVE audio, Microsoft PCM, 16 bit, mono 16000 Hz"*) ;;
*) fail "/tmp/ola.wav is $kind" ;;
esac
in_root vozelim-cli --help | grep -q -- '--perfil' || fail "vozelim-cli --help"
# Our texts of the SVXLink voice, where the manual says, make a voice as --textos.
texts=/usr/share/vozelim/svxlink/pt_BR.tsv
[ -s "$root$texts" ] || fail "no $texts"
in_root vozelim-cli --pacote-svxlink /tmp/voz --textos "$texts" --velocidade 280 \
    >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; fail "vozelim-cli --textos $texts"; }
case $(file -b "$root/tmp/voz/pt_BR/Default/0.wav") in
*"WAVE audio, Microsoft PCM, 16 bit, mono 16000 Hz"*) ;;
*) fail "the voice made with --textos $texts has no Default/0.wav" ;;
esac
[ -f "$root/tmp/voz/pt_BR/events.d/locale.tcl" ] || fail "the voice made with --textos $texts has no grammar"
in_root apt-get install -y -q --no-install-recommends man-db >/dev/null || fail "installing man-db"
in_root sh -c 'MANWIDTH=80 man vozelim-cli 2>&1' | grep -q -- '--silencio-inicial' ||
    fail "man vozelim-cli shows no manual page"

# The README's cron example as cron runs it there: the packages' path, no locale but C.
sh "$top/tests/install/readme_cron.sh" "$top/README.md" "$work"
cp "$work/bom_dia.sh" "$root/root/bom_dia.sh"
mkdir -p "$root/var/spool/svxlink"
chroot "$root" env -i HOME=/root LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin \
    /bin/sh -c "$(cat "$work/command")" || { cat "$root/root/bom_dia.log" >&2; fail "the README's cron line"; }
for preset in echolink:8000 svxlink:16000; do
    file=$root/var/spool/svxlink/bom_dia_${preset%:*}.wav
    case $(file -b "$file" 2>&1) in
    *"WAVE audio, Microsoft PCM, 16 bit, mono ${preset#*:} Hz"*) ;;
    *) cat "$root/root/bom_dia.log" >&2; fail "the README's cron line wrote no $(basename "$file")" ;;
    esac
done

in_root dpkg-query -L vozelim-cli >"$work/files"
in_root apt-get purge -y -q vozelim-cli >/dev/null || fail "apt-get purge vozelim-cli"
if in_root dpkg-query -W vozelim-cli >/dev/null 2>&1; then
    state=$(in_root dpkg-query -W -f='${Status}' vozelim-cli)
    [ "$state" = "unknown ok not-installed" ] || fail "vozelim-cli is still $state after the purge"
fi
while IFS= read -r file; do
    [ -d "$root$file" ] && continue
    [ ! -e "$root$file" ] || fail "$file left after the purge"
done <"$work/files"
left=$(find "$root/usr" "$root/etc" "$root/var/lib/dpkg/info" -name '*vozelim*' 2>/dev/null || true)
[ -z "$left" ] || fail "left after the purge: $left"
echo "vozelim-cli installed, spoke, made an SVXLink voice from the texts it installs, showed its help and manual page, and purged cleanly in a new Debian 12"
