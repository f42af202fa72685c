#!/bin/sh
# Every option and environment variable that `vozelim-cli --help` names is described in its
# manual page, and so is every exit status; the page is checked by man for roff mistakes
# when man is there.
# Usage: check_man_options.sh VOZELIM_CLI MANUAL_PAGE
set -eu
cli=$1
page=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

help=$("$cli" --help) || fail "$cli --help failed"
# The page's text without roff's font changes and escaped hyphens.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")

missing=""
for word in $(printf '%s\n' "$help" | grep -oE '(^|[ ,(])--?[a-z][a-z-]*|VOZELIM_[A-Z_]+' |
    sed 's/^[ ,(]//' | sort -u); do
    printf '%s\n' "$text" | grep -qE -- "(^|[^a-z-])$word([^a-z-]|\$)" || missing="$missing $word"
done
[ -z "$missing" ] || fail "$page does not describe:$missing"

for status in 0 1 2 130 143; do
    printf '%s\n' "$text" | grep -qx "\.B $status" || fail "$page lacks the exit status $status"
done

if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
fi
echo "$page describes every option of $cli"
