#!/bin/sh
# Installs the Windows Installer package under wine as a user would, over an older version of
# itself, and removes it again: msiexec /i … /qn puts exactly the zip's files under
# Program Files\Vozelim (the older version's gone), a Start-menu entry and one entry among the
# installed programs, of the new version; the installed program opens its window
# (check_window.sh); msiexec /x … /qn leaves no file and no registry entry of ours.
# Usage: check_msi.sh <msi> <older version's msi> <zip's vozelim folder> <version> <scratch>
#        (WINEPREFIX and HOME set by the caller)
set -eu
msi=$1
older=$2
stage=$3
version=$4
scratch=$5
here=$(cd "$(dirname "$0")" && pwd)
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/Vozelim
# The Start-menu entry, in the menu of every user (wine puts it in the user's own).
start_entry() {
    for menu in "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$drive"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs; do
        [ -f "$menu/Vozelim.lnk" ] && echo "$menu/Vozelim.lnk"
    done
    true
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
rm -rf "$scratch"
mkdir -p "$scratch"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

msiexec() {
    action=$1
    package=$2
    wine msiexec "$action" "$(winepath -w "$package")" /qn >"$scratch/msiexec.log" 2>&1 ||
        { cat "$scratch/msiexec.log" >&2; fail "msiexec $action $(basename "$package") failed"; }
}
# The versions of the installed programs named Vozelim, one a line.
installed_versions() {
    wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk '
        /^HKEY/ { if (name == "Vozelim") print version; name = ""; version = "" }
        $1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" { version = $3 }
        END { if (name == "Vozelim") print version }'
}
# What of ours is in the prefix: files and registry entries that name Vozelim.
ours() {
    find "$drive" -iname '*vozelim*' 2>/dev/null | sort
    wine reg query 'HKLM\Software' /s 2>/dev/null | tr -d '\r' | grep -i vozelim | sort
}

ours >"$scratch/before"
[ ! -e "$installed" ] || fail "$installed is there before the install"

msiexec /i "$older"
[ "$(installed_versions)" != "" ] || fail "the older version is not among the installed programs"

msiexec /i "$msi"
(cd "$stage" && find . -type f | sort) >"$scratch/expected"
(cd "$installed" && find . -type f | sort) >"$scratch/files"
diff "$scratch/expected" "$scratch/files" >"$scratch/files.diff" ||
    { cat "$scratch/files.diff" >&2; fail "Program Files\\Vozelim holds other files than the zip"; }
(cd "$stage" && find . -type f -exec cmp {} "$installed/{}" \;) || fail "installed files differ from the zip's"
entry=$(start_entry | head -n 1)
[ -n "$entry" ] || fail "no Start-menu entry (Vozelim.lnk)"
grep -qaF 'C:\Program Files\Vozelim\vozelim.exe' "$entry" ||
    fail "the Start-menu entry does not start the installed vozelim.exe"
versions=$(installed_versions)
[ "$versions" = "$version" ] ||
    fail "the installed programs list Vozelim as \"$(echo $versions)\", not once as $version"

sh "$here/check_window.sh" "$installed" "$scratch/window" "installed program"

msiexec /x "$msi"
[ ! -e "$installed" ] || fail "$installed left after the removal"
[ -z "$(start_entry)" ] || fail "the Start-menu entry left after the removal: $(start_entry)"
[ -z "$(installed_versions)" ] || fail "Vozelim still among the installed programs"
ours >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/left" ||
    { cat "$scratch/left" >&2; fail "the removal left files or registry entries of ours"; }
echo "The installer put Vozelim $version over the older version, opened it from Program Files and removed it cleanly"
