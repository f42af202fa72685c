#!/bin/sh
# The README's cron example, run as cron runs it (env -i, PATH=/usr/bin:/bin, no locale) with
# the build's vozelim-cli standing in /usr/bin and a clock set to dates across the week and
# the year: each morning's text is worded in Portuguese and both presets' files are written.
# Usage: check_readme_cron.sh README VOZELIM_CLI
set -eu
readme=$1
cli=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$(dirname "$0")/readme_cron.sh" "$readme" "$tmp"
home=$tmp/home
mkdir -p "$home" "$tmp/spool" "$tmp/bin"
sed "s|/var/spool/svxlink|$tmp/spool|g" "$tmp/bom_dia.sh" >"$home/bom_dia.sh"
# The stand-ins: the clock at the date asked for, and vozelim-cli keeping the text it reads.
cat >"$tmp/bin/date" <<EOT
#!/bin/sh
exec /bin/date -d "\$VOZELIM_TEST_DATE" "\$@"
EOT
cat >"$tmp/bin/vozelim-cli" <<EOT
#!/bin/sh
tee "$tmp/text" | exec "$cli" "\$@"
EOT
chmod +x "$tmp/bin/date" "$tmp/bin/vozelim-cli"

while IFS='|' read -r date words; do
    rm -f "$tmp"/spool/* "$home/bom_dia.log"
    env -i HOME="$home" LOGNAME=vozelim SHELL=/bin/sh PATH="$tmp/bin:/usr/bin:/bin" \
        VOZELIM_TEST_DATE="$date 06:00" /bin/sh -c "$(cat "$tmp/command")" ||
        { cat "$home/bom_dia.log" >&2; fail "the cron line failed on $date"; }
    [ "$(cat "$tmp/text")" = "Bom dia. Hoje é $words." ] ||
        fail "on $date the text was \"$(cat "$tmp/text")\", not \"Bom dia. Hoje é $words.\""
    for preset in echolink:8000 svxlink:16000; do
        file=$tmp/spool/bom_dia_${preset%:*}.wav
        [ -f "$file" ] || { cat "$home/bom_dia.log" >&2; fail "no $(basename "$file") on $date"; }
        case $(file -b "$file") in
        *"WAVE audio, Microsoft PCM, 16 bit, mono ${preset#*:} Hz"*) ;;
        *) fail "$(basename "$file") is $(file -b "$file")" ;;
        esac
    done
done <<EOT
2026-12-17|quinta-feira, 17 de dezembro
2027-01-03|domingo, 3 de janeiro
2026-03-01|domingo, 1º de março
2026-08-08|sábado, 8 de agosto
2026-09-30|quarta-feira, 30 de setembro
2026-11-02|segunda-feira, 2 de novembro
2026-10-06|terça-feira, 6 de outubro
2026-02-20|sexta-feira, 20 de fevereiro
EOT
echo "the README's cron example worded dates across the week and the year, and wrote both presets"
