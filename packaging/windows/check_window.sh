#!/bin/sh
# Starts DIR/vozelim.exe under wine, with no other folder on wine's path and Qt's own Windows
# platform plugin, on a virtual X display: its window "Vozelim - ..." must be shown on that
# display within the deadline, with no crash (a missing DLL stops the start with an error).
# Leaves a screenshot in the scratch folder when ImageMagick is at hand.
# Usage: check_window.sh <program folder> <scratch folder> <which program, for the messages>
#        (WINEPREFIX and HOME set by the caller)
set -eu
program_dir=$1
what=$3
mkdir -p "$2"
# Absolute: the program is started from its own folder.
scratch=$(cd "$2" && pwd)
# Seconds for the first start of a wine session (its services boot with it) and the window.
deadline=$(($(date +%s) + 120))

# Wine's desktop belongs to the display its session started on: a session that an earlier
# program (msiexec, say) started without this display would show the window nowhere. The
# program starts a session of its own.
wineserver -k 2>/dev/null || true
wineserver -w

display_file=$scratch/display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT INT TERM
until [ -s "$display_file" ]; do
    kill -0 "$xvfb" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ] ||
        { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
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
# The program's window, once the display shows it: "<id> <title>".
shown_window() {
    xwininfo -root -tree 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "\(Vozelim - [^"]*\)".*/\1 \2/p' |
        while read -r id title; do
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                echo "$id $title"
                break
            fi
        done
}
window=""
until window=$(shown_window) && [ -n "$window" ]; do
    if ! kill -0 "$app" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
        echo "The $what did not open its window under wine:" >&2
        cat "$scratch/wine.log" >&2
        exit 1
    fi
    sleep 0.2
done
# Wine keeps a crashed program alive behind its crash dialog: its log tells.
if grep -q 'Unhandled' "$scratch/wine.log" || ! kill -0 "$app" 2>/dev/null; then
    echo "The $what crashed or ended under wine:" >&2
    cat "$scratch/wine.log" >&2
    exit 1
fi
if command -v import >/dev/null; then
    import -window root "$scratch/screen.png"
fi
echo "The $what opens \"${window#* }\" under wine"
