#!/bin/sh
# Plays a voice pack through SVXLink itself and checks from its log that every clip the event
# scripts asked for was found and that SVXLink's reader accepted every file it played.
#
#   svxlink_pack_test.sh SOUNDS_DIR [LANG]
#
# SOUNDS_DIR holds the pack's language folder (LANG, default pt_BR). SVXLink runs in the
# foreground with a private configuration in a temporary folder: its audio goes to ALSA's
# "null" device (no sound card) and it is driven through its DTMF control pty. It plays in
# real time, so the commands are chosen to ask for many different clips while playing about
# a minute of audio; every clip asked for is checked at once by the event scripts, while the
# file checks cover the clips that played. A ReflectorLogic (its reflector out of reach) runs
# beside the SimplexLogic, linked to it, so that the current releases load the voice into both
# kinds of logic.
# The system's SVXLink service is never touched.
#
# The environment chooses the SVXLink: SVXLINK (the program), SVXLINK_SHARE (its event
# scripts) and SVXLINK_ETC (its example configuration); Debian's by default. With CLIPS_OUT
# set, the clips that a table of numbers, times, frequencies and spelled words asks for (not
# played) are written there, one CONTEXT/NAME a line, to compare one SVXLink with another.
#
# With README and VOZELIM_CLI set, the operator's own clips are made as the README's batch
# example makes them, into the language's Local context beside the pack, and the README's
# events.d/local handler is installed as it shows it: the long identification must then play
# the announcement file.
#
# Exit status 77 (a skip for CTest) when SVXLink is not installed.
set -eu

sounds=${1:?usage: svxlink_pack_test.sh SOUNDS_DIR [LANG]}
lang=${2:-pt_BR}
svxlink=${SVXLINK:-svxlink}
share=${SVXLINK_SHARE:-/usr/share/svxlink}
etc=${SVXLINK_ETC:-/etc/svxlink}
if [ -n "${CLIPS_OUT:-}" ]; then
    rm -f "$CLIPS_OUT"
fi

if ! command -v "$svxlink" >/dev/null 2>&1 || [ ! -f "$share/events.tcl" ] ||
    [ ! -d "$etc/svxlink.d" ]; then
    echo "SVXLink is not installed (Debian package svxlink-server): skipped"
    exit 77
fi
sounds=$(cd "$sounds" && pwd)
if [ ! -d "$sounds/$lang" ]; then
    echo "no pack at $sounds/$lang"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/svxlink-pack.XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# events.tcl looks for everything beside itself: the event scripts, the Tcl modules and
# sounds/LANG. A folder of links to the installed scripts, plus the test's own commands in
# events.d/local, which SVXLink sources after the installed scripts and before the pack's.
base=$work/share
mkdir -p "$base/events.d/local" "$work/conf.d" "$work/home/.svxlink" "$work/voice_mail" \
    "$work/propagation"
ln -s "$share/events.tcl" "$base/events.tcl"
for script in "$share"/events.d/*.tcl; do
    ln -s "$script" "$base/events.d/"
done
ln -s "$share/modules.d" "$base/modules.d"
if [ -n "${README:-}" ]; then
    # The pack's folders by links, and a Local context of the test's own beside them.
    mkdir -p "$base/sounds/$lang"
    for entry in "$sounds/$lang"/*; do
        ln -s "$entry" "$base/sounds/$lang/"
    done
    # The README's batch file and command, as an operator copies them, into that context.
    awk '/^\$ cat avisos.txt$/ { inside = 1; next }
        inside && /^\$ / { exit }
        inside { print }' "$README" >"$work/avisos.txt"
    command=$(awk '/^\$ sudo vozelim-cli --lote / { inside = 1 }
        inside { line = $0; sub(/^\$ sudo /, "", line); more = sub(/\\$/, "", line);
                 printf "%s", line; if (!more) exit }' "$README" |
        sed "s#/usr/share/svxlink/sounds/pt_BR/Local#$base/sounds/$lang/Local#")
    case $command in
    "vozelim-cli --lote avisos.txt --pasta $base/sounds/$lang/Local "*) ;;
    *)
        echo "no batch example for the Local context in $README: $command"
        exit 1
        ;;
    esac
    (cd "$work" && eval "\"\$VOZELIM_CLI\" ${command#vozelim-cli }") >"$work/avisos.log" 2>&1 ||
        { cat "$work/avisos.log"; echo "the README's batch example failed"; exit 1; }
    announcement=$(awk -F '\t' 'NR == 1 { sub(/\.wav$/, "", $1); print $1 }' "$work/avisos.txt")
    [ -f "$base/sounds/$lang/Local/$announcement.wav" ] ||
        { echo "the README's batch example made no Local/$announcement.wav"; exit 1; }
else
    ln -s "$sounds" "$base/sounds"
fi

# Commands of this test only (DTMF "D" + digit), each playing through the pack's grammar
# what the installed scripts play rarely or only at set times. Named after the script it adds
# to: the current releases source a local script only as the override of the script of its
# name; 19.09 sources every one.
cat >"$base/events.d/local/Logic.tcl" <<'EOF'
namespace eval Logic {
  # The procedures of a loaded module, wherever this SVXLink puts them.
  proc module_proc {module name} {
    foreach ns [list "::${::logic_name}::$module" "::$module"] {
      if {[info procs "${ns}::$name"] ne ""} {
        return "${ns}::$name"
      }
    }
    error "no procedure $name in module $module"
  }

  proc dtmf_cmd_received {cmd} {
    switch -- $cmd {
      D1 {
        foreach n {0 7 13 21 100 101 115 342 1000 2024 12.5 0.25} {
          playNumber $n
          playSilence 100
        }
        return 1
      }
      D2 {
        foreach t {{0 0} {1 5} {12 0} {15 30} {23 59}} {
          playTime [lindex $t 0] [lindex $t 1]
          playSilence 100
        }
        return 1
      }
      D3 {
        send_long_ident 15 30
        return 1
      }
      D4 {
        spellWord "py2abc/r-9*"
        spellNumber "145.350"
        return 1
      }
      D5 {
        # Every clip asked for is logged instead of played.
        rename ::playFile ::vozelim_play_file
        proc ::playFile {path} {
          puts "VOZELIM_CLIP $path"
        }
        set failed [catch {
          foreach n {0 1 2 6 13 21 99 100 101 115 200 342 999 1000 1001 1100 2024 21000
                     123456 1234567 007 -5 0.5 12.5 3.14 145.525 145.6125 7.05} {
            playNumber $n
          }
          foreach t {{0 0} {0 5} {1 0} {2 1} {12 0} {12 30} {15 30} {21 0} {23 59}} {
            playTime [lindex $t 0] [lindex $t 1]
          }
          foreach fq {88.5 600 136500 7100000 145525000 439000000 1296000000} {
            playFrequency $fq
          }
          playTwoDigitNumber 05
          playThreeDigitNumber 145
          spellWord "py2abc/r-9*"
          spellNumber "145.350"
          [module_proc TclVoiceMail idle_announce_num_new_messages_for] PU2XYZ 22
          [module_proc TclVoiceMail idle_announce_num_new_messages_for] PU2XYZ 1
          [module_proc TclVoiceMail play_next_new_message] 0
          [module_proc MetarInfo sayNumber] 1500
          [module_proc MetarInfo sayNumber] 1520
        } message]
        rename ::playFile {}
        rename ::vozelim_play_file ::playFile
        if {$failed} {
          puts "*** ERROR: D5: $message"
        }
        return 1
      }
    }
    return 0
  }
}
EOF

if [ -n "${README:-}" ]; then
    # Every file played is logged too, to tell that the announcement was; then the README's
    # handler as it shows it.
    cat >>"$base/events.d/local/Logic.tcl" <<'EOF'
if {[info commands ::vozelim_played_file] eq ""} {
  rename ::playFile ::vozelim_played_file
  proc ::playFile {path} {
    puts "VOZELIM_PLAYED $path"
    ::vozelim_played_file $path
  }
}
EOF
    awk '/^\$ cat \/usr\/share\/svxlink\/events.d\/local\/Logic.tcl$/ { inside = 1; next }
        inside && /^```/ { exit }
        inside { print }' "$README" >"$work/handler.tcl"
    grep -q 'proc send_long_ident' "$work/handler.tcl" ||
        { echo "no events.d/local/Logic.tcl handler in $README"; exit 1; }
    cat "$work/handler.tcl" >>"$base/events.d/local/Logic.tcl"
fi

# Module set-ups from the installed examples, with what would reach the network or the
# system's folders moved away.
modules="Help Parrot TclVoiceMail DtmfRepeater SelCallEnc PropagationMonitor MetarInfo"
module_list=
for module in $modules; do
    sed -e "s#^SPOOL_DIR=.*#SPOOL_DIR=$work/propagation#" \
        "$etc/svxlink.d/Module$module.conf" >"$work/conf.d/Module$module.conf"
    module_list=${module_list:+$module_list,}Module$module
done
sed -e "s#^set recdir .*#set recdir \"$work/voice_mail\";#" \
    "$etc/TclVoiceMail.conf" >"$work/home/.svxlink/TclVoiceMail.conf"

cat >"$work/svxlink.conf" <<EOF
[GLOBAL]
LOGICS=SimplexLogic,ReflectorLogic
LINKS=SimplexReflector
CFG_DIR=conf.d
TIMESTAMP_FORMAT="%H:%M:%S"
CARD_SAMPLE_RATE=16000

[SimplexLogic]
TYPE=Simplex
RX=Rx1
TX=Tx1
MODULES=$module_list
CALLSIGN=PY2ABC
SHORT_IDENT_INTERVAL=60
LONG_IDENT_INTERVAL=60
EVENT_HANDLER=$base/events.tcl
DEFAULT_LANG=$lang
RGR_SOUND_DELAY=0
MACROS=Macros
DTMF_CTRL_PTY=$work/dtmf

[Macros]
9=Parrot:0123456789#

[ReflectorLogic]
TYPE=Reflector
HOST=127.0.0.1
PORT=9
HOSTS=127.0.0.1:9
CALLSIGN=PY2ABC
AUTH_KEY="vozelim"
DEFAULT_TG=0
EVENT_HANDLER=$base/events.tcl
DEFAULT_LANG=$lang

[SimplexReflector]
CONNECT_LOGICS=SimplexLogic:55:SL,ReflectorLogic:56:RL
DEFAULT_ACTIVE=1
TIMEOUT=0

[Rx1]
TYPE=Local
AUDIO_DEV=alsa:null
AUDIO_CHANNEL=0
SQL_DET=VOX
SQL_START_DELAY=0
SQL_DELAY=0
SQL_HANGTIME=2000
VOX_FILTER_DEPTH=20
VOX_THRESH=1000
DTMF_DEC_TYPE=INTERNAL

[Tx1]
TYPE=Local
AUDIO_DEV=alsa:null
AUDIO_CHANNEL=0
PTT_TYPE=NONE
TIMEOUT=300
TX_DELAY=0
EOF

log=$work/svxlink.log
HOME=$work/home "$svxlink" --config="$work/svxlink.conf" --logfile="$log" &
pid=$!

# Waits until the log has a line matching $1, for at most $2 seconds.
wait_for() {
    waited=0
    while ! grep -q -- "$1" "$log" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "SVXLink ended early:"
            cat "$log"
            exit 1
        fi
        if [ "$waited" -ge "$(($2 * 10))" ]; then
            echo "no \"$1\" in SVXLink's log after $2 s:"
            cat "$log"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Sends a DTMF command, then waits until what it queued has played: the transmitter turns on
# within a couple of seconds and off again (or never turns on, for a command that plays
# nothing).
count() {
    grep -c "Turning the transmitter $1" "$log" || true
}
played=0
send() {
    started=$(date +%s)
    ons=$(count ON)
    printf '%s' "$1" >"$work/dtmf"
    waited=0
    while [ "$(count ON)" -le "$ons" ] && [ "$waited" -lt 20 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    waited=0
    while [ "$(count OFF)" -lt "$(count ON)" ]; do
        if [ "$waited" -ge 600 ]; then
            echo "SVXLink still transmitting 60 s after \"$1\""
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    played=$((played + 1))
    echo "\"$1\": $(($(date +%s) - started)) s"
}

wait_for 'Event handler script successfully loaded' 20
wait_for 'Module Parrot .* starting' 20
[ -e "$work/dtmf" ] || wait_for 'Starting logic' 5

send '*#'      # manual identification: callsign, time, help prompt
send 'D2#'     # times
send 'D1#'     # numbers
send 'D4#'     # spelling
send '0#'      # the Help module: its name and the modules' names
send '0#'      # its own help
send '#'       # leaving Help
send '1#'      # Parrot
send '123#'    # digits read back
send '#'
send '3#'      # TclVoiceMail: login prompt
send '001456#' # a wrong password
send '#'
send '99#'     # no such module
send 'D3#'     # long identification with the modules' status reports
send 'D5#'     # the table of clips, logged only

# The other modules' help, each tens of seconds long: asked for one after the other, so
# that the event scripts look every clip up at once, and not all played out.
send '0#'
for module in 1 3 4 5 6 10; do
    printf '%s#' "$module" >"$work/dtmf"
    wait_for "DTMF command received in module Help: $module\$" 5
    sleep 0.5
done
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# What SVXLink says of a clip it cannot find, of a WAV file its reader refuses (wrong rate,
# channels or sample size, a bad header or size) and of an error in a Tcl script.
problems=$(grep -E 'Could not find audio clip|WAV file|can only handle|Could not open|[Tt]cl error|invalid command name|can.t read|wrong # args|ERROR' "$log" || true)
clips=$(grep -c 'Turning the transmitter ON' "$log" || true)
if [ -n "$problems" ]; then
    echo "SVXLink's log names problems with the pack at $sounds/$lang:"
    printf '%s\n' "$problems"
    echo "---- whole log:"
    cat "$log"
    exit 1
fi
# 19.09's ReflectorLogic runs no event scripts; the current releases' does, with the voice's.
if [ -f "$share/events.d/ReflectorLogicType.tcl" ] &&
    ! grep -q 'ReflectorLogic: Event handler script successfully loaded' "$log"; then
    echo "the ReflectorLogic did not load the event scripts with the voice:"
    cat "$log"
    exit 1
fi
if [ "$clips" -lt 10 ]; then
    echo "SVXLink transmitted only $clips times:"
    cat "$log"
    exit 1
fi
if [ -n "${README:-}" ] &&
    ! grep -q "VOZELIM_PLAYED .*/$lang/Local/$announcement.wav\$" "$log"; then
    echo "the long identification did not play Local/$announcement.wav with the README's handler:"
    cat "$log"
    exit 1
fi
if [ -n "${CLIPS_OUT:-}" ]; then
    grep 'VOZELIM_CLIP ' "$log" | sed -e "s#.*VOZELIM_CLIP .*/$lang/##" -e 's#\.wav$##' \
        >"$CLIPS_OUT.new"
    if [ "$(wc -l <"$CLIPS_OUT.new")" -lt 100 ]; then
        echo "the table of clips asked for only $(wc -l <"$CLIPS_OUT.new") clips:"
        cat "$log"
        rm -f "$CLIPS_OUT.new"
        exit 1
    fi
    mv "$CLIPS_OUT.new" "$CLIPS_OUT"
fi
echo "SVXLink played the pack through $played commands ($clips transmissions) without a missing clip or a refused file"
