#!/bin/sh
# Makes the Windows Installer package of the folder the zip holds: every file below it goes
# under Program Files\Vozelim (vozelim.exe with its Start-menu entry, from vozelim.wxs; the
# rest listed here, one component per file so that removal takes each away).
# Usage: pack_msi.sh <zip's vozelim folder> <msi> <version>
set -eu
stage=$(cd "$1" && pwd)
msi=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# XML's special characters in a file name.
xml() {
    printf '%s' "$1" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g'
}

# One Directory element per folder, nested as on disk; one Component per file but vozelim.exe.
# Identifiers from the path, the same in every build.
payload=$work/payload.wxs
emit_folder() (
    rel=$1
    indent=$2
    for path in "$stage${rel:+/$rel}"/*; do
        [ -e "$path" ] || continue
        name=$(basename "$path")
        child=${rel:+$rel/}$name
        id=$(printf '%s' "$child" | md5sum | cut -c1-20)
        if [ -d "$path" ]; then
            echo "$indent<Directory Id=\"d$id\" Name=\"$(xml "$name")\">"
            emit_folder "$child" "$indent  "
            echo "$indent</Directory>"
        elif [ "$child" != vozelim.exe ]; then
            echo "$indent<Component Id=\"c$id\" Guid=\"*\" Win64=\"yes\">"
            echo "$indent  <File Id=\"f$id\" Name=\"$(xml "$name")\" Source=\"files/$(xml "$child")\" KeyPath=\"yes\"/>"
            echo "$indent</Component>"
            echo "c$id" >>"$work/components"
        fi
    done
)
[ -f "$stage/vozelim.exe" ] || { echo "pack_msi.sh: no vozelim.exe in $stage" >&2; exit 1; }
: >"$work/components"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
    echo '  <Fragment>'
    echo '    <DirectoryRef Id="INSTALLDIR">'
    emit_folder "" "      "
    echo '    </DirectoryRef>'
    echo '    <ComponentGroup Id="Payload">'
    sed 's/.*/      <ComponentRef Id="&"\/>/' "$work/components"
    echo '    </ComponentGroup>'
    echo '  </Fragment>'
    echo '</Wix>'
} >"$payload"

# wixl takes the files' paths relative to the sources' folder.
ln -s "$stage" "$work/files"
cp "$here/vozelim.wxs" "$work/"
mkdir -p "$(dirname "$msi")"
msi=$(cd "$(dirname "$msi")" && pwd)/$(basename "$msi")
rm -f "$msi"
(cd "$work" && wixl -a x64 -D Version="$version" -D Payload=files -o "$msi" vozelim.wxs payload.wxs)
echo "Packed $msi ($(grep -c . "$work/components") files and vozelim.exe)"
