#!/bin/sh
# Starts DIR/vozelim.exe under wine, with no other folder on wine's path and Qt's own Windows
# platform plugin, on a virtual X display: the window "Vozelim - ..." must open at its normal
# size and stay up (a missing DLL stops the start with an error).
# Leaves a screenshot in the scratch folder when ImageMagick is at hand.
# Usage: check_window.sh <program folder> <scratch folder> <which program, for the messages>
#        (WINEPREFIX and HOME set by the caller)
set -eu
program_dir=$1
scratch=$2
what=$3
mkdir -p "$scratch"

display_file=$scratch/display
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$display_file")
export DISPLAY

# Wine's own font set (see wine-fonts.conf), with "Segoe UI" standing for DejaVu Sans.
if [ -z "${FONTCONFIG_FILE:-}" ]; then
    sed "s|WINE_FONT_CACHE|$scratch/fontconfig-cache|" "$(dirname "$0")/wine-fonts.conf" \
        >"$scratch/fonts.conf"
    export FONTCONFIG_FILE="$scratch/fonts.conf"
fi
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans' /f \
    >/dev/null 2>&1

(cd "$program_dir" && env -u WINEPATH -u QT_QPA_PLATFORM -u QT_PLUGIN_PATH \
    wine ./vozelim.exe >"$scratch/wine.log" 2>&1) &
app=$!
title=""
for _ in $(seq 90); do
    title=$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*"\(Vozelim - [^"]*\)".*/\1/p' | head -n 1)
    [ -n "$title" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 1
done
if [ -z "$title" ]; then
    echo "The $what did not open its window under wine:" >&2
    cat "$scratch/wine.log" >&2
    exit 1
fi
# Time for the voice list to arrive, then the program must still be running.
sleep 5
if ! kill -0 "$app" 2>/dev/null; then
    echo "The $what ended after opening its window" >&2
    exit 1
fi
geometry=$(xwininfo -name "$title" | sed -n 's/.*-geometry \([0-9x+-]*\).*/\1/p')
# The window at its normal size: a font whose fallback spreads the rows makes it taller.
height=$(echo "$geometry" | sed -n 's/^[0-9]*x\([0-9]*\).*/\1/p')
if [ -z "$height" ] || [ "$height" -gt 900 ]; then
    echo "The window under wine is not at its normal size (geometry $geometry)" >&2
    exit 1
fi
# Wine keeps a crashed program alive behind its crash dialog: its log tells.
if grep -q 'Unhandled' "$scratch/wine.log"; then
    echo "The $what crashed under wine:" >&2
    grep 'Unhandled' "$scratch/wine.log" >&2
    exit 1
fi
if command -v import >/dev/null; then
    import -window root "$scratch/screen.png"
fi
echo "The $what opens \"$title\" under wine (geometry $geometry)"
wineserver -k 2>/dev/null || true
