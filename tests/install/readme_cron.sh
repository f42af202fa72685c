#!/bin/sh
# The README's scheduled announcement, taken from it as an operator would copy it: writes
# DIR/bom_dia.sh (the script) and DIR/command (what cron runs of the crontab line), and checks
# the line as cron would read it.
# Usage: readme_cron.sh README DIR
set -eu
readme=$1
dir=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
awk '/`~\/bom_dia.sh`:$/ { want = 1; next }
    want && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme" >"$dir/bom_dia.sh"
[ -s "$dir/bom_dia.sh" ] || fail "no ~/bom_dia.sh in $readme"
line=$(grep -m 1 '^0 6 \* \* \* ' "$readme") || fail "no crontab line in $readme"
# Five time fields, then the command, which cron hands to /bin/sh -c; an unescaped % would
# end it there (the rest becoming its input).
command=$(echo "$line" | sed 's/^\([^ ]* \)\{5\}//')
case $command in
*%*) fail "the crontab line has a % that cron would cut it at: $line" ;;
esac
printf '%s\n' "$command" >"$dir/command"
