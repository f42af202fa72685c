# The Portuguese grammar (data/svxlink/locale.tcl) run with SVXLink's playback replaced by a
# recorder: each case must play exactly its clips, and every clip it plays must be in the pack.
#
#   tclsh locale_test.tcl DATA_DIR

set data_dir [lindex $argv 0]
source [file join [file dirname [info script]] pack_tables.tcl]
load_tables $data_dir

# What the grammar played, as the files SVXLink would pick ("Default/2X"); a clip the pack
# lacks is recorded as "missing:CONTEXT/NAME".
set played {}
proc playMsg {context msg {warn 1}} {
    set found [resolve $context $msg]
    lappend ::played [expr {$found eq "" ? "missing:$context/$msg" : $found}]
    return [expr {$found ne ""}]
}
# Pauses are recorded ("silence:150") only where a case asks for them.
set record_silence 0
proc playSilence {ms} {
    if {$::record_silence} {
        lappend ::played "silence:$ms"
    }
}

# MetarInfo's own number procedure, as the module defines it before the language's scripts.
namespace eval ::MetarInfo {
    proc sayNumber {number} {
        lappend ::played "english:$number"
    }
}

source [file join $data_dir locale.tcl]
source [file join $data_dir events.d MetarInfo.tcl]

# Event procedures standing in for SVXLink's: one that counts connected stations (feminine),
# one that counts clients (masculine).
namespace eval ::EchoLink {
    proc status_report {} {
        playNumber 2
    }
}
namespace eval ::Frn {
    proc count_clients {} {
        playNumber 2
    }
}

# Runs SCRIPT and checks the clips it played. EXPECTED names Default clips by their name alone.
proc expect {script expected} {
    set ::played {}
    if {[catch {uplevel #0 $script} message]} {
        fail "$script: $message"
        return
    }
    set wanted {}
    foreach clip $expected {
        lappend wanted [expr {[regexp {[/:]} $clip] ? $clip : "Default/$clip"}]
    }
    check_equal $script $wanted $::played
}

# Numbers as quantities.
foreach {number clips} {
    0     {0}
    1     {1}
    2     {2}
    3     {3}
    4     {4}
    5     {5}
    6     {6}
    7     {7}
    8     {8}
    9     {9}
    10    {10}
    11    {11}
    12    {12}
    13    {13}
    14    {14}
    15    {15}
    16    {16}
    17    {17}
    18    {18}
    19    {19}
    20    {20}
    30    {30}
    40    {40}
    50    {50}
    60    {60}
    70    {70}
    80    {80}
    90    {90}
    21    {2X 1}
    35    {3X 5}
    99    {9X 9}
    100   {100}
    101   {1XX and 1}
    110   {1XX and 10}
    115   {1XX and 15}
    123   {1XX and 2X 3}
    200   {200}
    230   {200 and 30}
    999   {900 and 9X 9}
    1000  {1000}
    1001  {1000 and 1}
    1100  {1000 and 100}
    1250  {1000 200 and 50}
    2000  {2 1000}
    2024  {2 1000 and 2X 4}
    9999  {9 1000 900 and 9X 9}
    21000 {2X 1 1000}
    100000 {100 1000}
    123456 {1XX and 2X 3 1000 400 and 5X 6}
    -5    {minus 5}
    136.5 {1XX and 3X 6 decimal 5}
    0.5   {0 decimal 5}
    3.14  {3 decimal 14}
    145.525 {1XX and 4X 5 decimal 500 and 2X 5}
    7.05  {7 decimal 0 5}
    12.   {12}
    +1.5  {plus 1 decimal 5}
    .5    {0 decimal 5}
    -0.0  {0 decimal 0}
    " 42 " {4X 2}
} {
    expect [list playNumber $number] $clips
}

# A leading zero or more than six digits: a code, read digit by digit (six is "meia").
expect {playNumber 01} {0 1}
expect {playNumber 007} {0 0 7}
expect {playNumber 76378915} {7 phonetic_6 3 7 8 9 1 5}
expect {playNumber 1234567} {1 2 3 4 5 phonetic_6 7}
expect {playNumber 999999} {900 and 9X 9 1000 900 and 9X 9}
# A fraction of more than three digits is read digit by digit, never rounded.
expect {playNumber 145.6125} {1XX and 4X 5 decimal phonetic_6 1 2 5}
expect {playNumber 0.1234} {0 decimal 1 2 3 4}

# Feminine forms: asked for, or from a caller that counts a feminine noun.
expect {playNumber 1 f} {1f}
expect {playNumber 2 f} {2f}
expect {playNumber 22 f} {2X 2f}
expect {playNumber 201 f} {200f and 1f}
expect {playNumber 2000 f} {2f 1000}
expect {playNumber 3 f} {3}
expect {::EchoLink::status_report} {2f}
expect {::Frn::count_clients} {2}
# Every feminine caller, as 19.09 names it (::EchoLink::status_report) and as the current
# releases do, inside the logic's namespace (::SimplexLogic::EchoLink::status_report); a
# namespace that only ends like a module's is not one.
foreach caller $::ptBR::feminine_callers {
    foreach ns [list "" ::SimplexLogic ::ReflectorLogic] {
        namespace eval ${ns}::[namespace qualifiers $caller] {}
        proc ${ns}::$caller {} {
            ::playNumber 2
            ::playTwoDigitNumber 22
            ::playThreeDigitNumber 201
        }
        expect ${ns}::$caller {2f 2X 2f 200f and 1f}
    }
}
namespace eval ::SimplexLogic::MyEchoLink {
    proc status_report {} {
        ::playNumber 2
    }
}
expect ::SimplexLogic::MyEchoLink::status_report {2}

# The English two- and three-digit procedures, as SVXLink's scripts call them.
expect {playTwoDigitNumber 70} {70}
expect {playTwoDigitNumber 42} {4X 2}
expect {playTwoDigitNumber 05} {0 5}
expect {playTwoDigitNumber 7} {}
expect {playThreeDigitNumber 145} {1XX and 4X 5}
expect {playThreeDigitNumber 045} {0 4 5}

expect {spellNumber 126} {1 2 phonetic_6}
expect {spellNumber 12.5} {1 2 decimal 5}
expect {spellNumber +3} {plus 3}
expect {playNumber 12a} {1 2 a}

# The time on the 24-hour clock.
foreach {hour minute clips} {
    0  0  {midnight}
    0  5  {midnight and 5 minutes}
    1  0  {1f hour}
    1  05 {1f hour and 5 minutes}
    2  1  {2f hours and 1 minute}
    12 0  {noon}
    12 30 {noon and 30 minutes}
    15 30 {15 hours and 30 minutes}
    21 0  {2X 1f hours}
    22 22 {2X 2f hours and 2X 2 minutes}
    23 59 {2X 3 hours and 5X 9 minutes}
    08 00 {8 hours}
} {
    expect [list playTime $hour $minute] $clips
}
# TIME_FORMAT=12, read as each version gives it, with the part of the day after the time.
foreach setting {variable getConfigValue} {
    if {$setting eq "variable"} {
        namespace eval ::Logic {
            variable CFG_TIME_FORMAT 12
        }
    } else {
        set ::logic_name SimplexLogic
        proc getConfigValue {logic name default} {
            return [expr {"$logic/$name" eq "SimplexLogic/TIME_FORMAT" ? 12 : $default}]
        }
    }
    foreach {hour minute clips} {
        0  0  {midnight}
        0  30 {midnight and 30 minutes}
        1  0  {1f hour small_hours}
        5  59 {5 hours and 5X 9 minutes small_hours}
        6  0  {6 hours morning}
        11 1  {11 hours and 1 minute morning}
        12 0  {noon}
        12 45 {noon and 4X 5 minutes}
        13 0  {1f hour afternoon}
        14 10 {2f hours and 10 minutes afternoon}
        18 0  {6 hours afternoon}
        19 0  {7 hours evening}
        23 59 {11 hours and 5X 9 minutes evening}
    } {
        expect [list playTime $hour $minute] $clips
    }
    if {$setting eq "variable"} {
        unset ::Logic::CFG_TIME_FORMAT
    } else {
        rename getConfigValue {}
        unset ::logic_name
    }
}
namespace eval ::Logic {
    variable CFG_TIME_FORMAT 24
}
expect {playTime 15 30} {15 hours and 30 minutes}
unset ::Logic::CFG_TIME_FORMAT

foreach {hour minute} {24 0 12 60 -1 0 x 5 5 -1 5 x} {
    if {![catch {playTime $hour $minute}]} {
        fail "playTime $hour $minute: accepted"
    }
}

# Frequencies in Hz, with their unit.
foreach {fq clips} {
    88.5       {8X 8 decimal 5 Hz}
    600        {600 Hz}
    136500     {1XX and 3X 6 decimal 5 kHz}
    7100000    {7 decimal 1 MHz}
    145525000  {1XX and 4X 5 decimal 500 and 2X 5 MHz}
    145600000  {1XX and 4X 5 decimal 6 MHz}
    439000000  {400 and 3X 9 MHz}
    100000000  {100 MHz}
    1296000000 {1 decimal 200 and 9X 6 GHz}
    999        {900 and 9X 9 Hz}
    1000       {1 kHz}
    1000000    {1 MHz}
    1000000000 {1 GHz}
} {
    expect [list playFrequency $fq] $clips
}

# Callsigns.
expect {spellWord PY2XYZ} {
    phonetic_p phonetic_y phonetic_2 phonetic_x phonetic_y phonetic_z
}
expect {spellWord py6ab/p} {
    phonetic_p phonetic_y phonetic_6 phonetic_a phonetic_b slash phonetic_p
}
expect {spellWord *12-L#} {star phonetic_1 phonetic_2 dash phonetic_l}
# A short pause between the spelled words, none before the first or after the last.
set record_silence 1
expect {spellWord Py2} {phonetic_p silence:150 phonetic_y silence:150 phonetic_2}
expect {spellWord #a#} {phonetic_a}
expect {spellWord ""} {}
set record_silence 0
namespace eval ::Logic {
    variable CFG_PHONETIC_SPELLING 0
}
expect {spellWord PU6A} {p u 6 a}
unset ::Logic::CFG_PHONETIC_SPELLING
# The current releases give the setting through getConfigValue instead.
set ::logic_name SimplexLogic
proc getConfigValue {logic name default} {
    return [expr {"$logic/$name" eq "SimplexLogic/PHONETIC_SPELLING" ? 0 : $default}]
}
expect {spellWord PU6A} {p u 6 a}
rename getConfigValue {}
unset ::logic_name

# MetarInfo's round hundreds and thousands (the voice's events.d/MetarInfo.tcl); anything
# else keeps its digit by digit reading.
expect {::MetarInfo::sayNumber 1500} {1000 and 500}
expect {::MetarInfo::sayNumber 3000} {3 1000}
expect {::MetarInfo::sayNumber 800} {800}
expect {::MetarInfo::sayNumber 0800} {0 8 0 0}
expect {::MetarInfo::sayNumber 1520} {1 5 2 0}
expect {::MetarInfo::sayNumber 10000} {1 0 0 0 0}
expect {::MetarInfo::sayNumber 90} {9 0}

# Every clip the cases played, and every clip the grammar can reach, is in the pack.
set reachable {0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 and decimal minus plus star
    slash dash hour hours minute minutes midnight noon Hz kHz MHz GHz 1XX 1000 1f 2f
    small_hours morning afternoon evening}
foreach tens {2 3 4 5 6 7 8 9} {
    lappend reachable ${tens}0 ${tens}X ${tens}00 ${tens}00f
}
lappend reachable 100
foreach letter [split abcdefghijklmnopqrstuvwxyz0123456789 ""] {
    lappend reachable $letter phonetic_$letter
}
foreach clip $reachable {
    if {![in_pack "Default/$clip"]} {
        fail "the grammar can play Default/$clip, which the pack lacks"
    }
}

finish
