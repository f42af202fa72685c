# The voice's tables (data/svxlink/clips.tsv and pt_BR.tsv) against each other, and against the
# clips SVXLink's event scripts play.
#
#   tclsh texts_test.tcl DATA_DIR           the tables, and the clips the 19.09 scripts build
#                                           from variables (as known here)
#   tclsh texts_test.tcl DATA_DIR SCRIPTS   also every clip the scripts under SCRIPTS (an
#                                           installed share/svxlink) name, and that locale.tcl
#                                           replaces each procedure of theirs; exits 77, a skip,
#                                           when SCRIPTS is not there
#   tclsh texts_test.tcl DATA_DIR SCRIPTS LIST
#                                           and every clip of LIST (CONTEXT/NAME lines, # for
#                                           comments: what those scripts can ask for) found
#                                           where SVXLink looks, in its context or in Default

lassign $argv data_dir scripts_dir clip_list
source [file join [file dirname [info script]] pack_tables.tcl]
load_tables $data_dir

set contexts {Default Core Help Parrot EchoLink TclVoiceMail DtmfRepeater PropagationMonitor
    SelCallEnc MetarInfo Frn Trx}

# clips.tsv: known contexts and modes; links, and only links, point at a clip with a text.
foreach name [lsort [array names clip_mode]] {
    set context [lindex [split $name /] 0]
    if {$context ni $contexts || [llength [split $name /]] != 2} {
        fail "clips.tsv: $name is not CONTEXT/NAME with a known context"
    }
    set mode $clip_mode($name)
    if {$mode ni {level trim+level link}} {
        fail "clips.tsv: $name has the unknown mode \"$mode\""
    } elseif {$mode eq "link"} {
        if {![in_pack $name]} {
            fail "clips.tsv: the link $name points at $clip_link($name), not a clip with a text"
        }
    } elseif {$clip_link($name) ne ""} {
        fail "clips.tsv: $name is $mode but names a link target"
    }
}

# pt_BR.tsv: one line for each clip that is not a link, and nothing else.
set seen {}
foreach name $text_lines {
    if {$name in $seen} {
        fail "pt_BR.tsv: $name has more than one line"
    }
    lappend seen $name
    if {![info exists clip_mode($name)]} {
        fail "pt_BR.tsv: $name is not a clip of clips.tsv"
    } elseif {$clip_mode($name) eq "link"} {
        fail "pt_BR.tsv: $name is a link and takes no text"
    }
    set words $text($name)
    if {[string trim $words] eq "" || [string trim $words] ne $words} {
        fail "pt_BR.tsv: $name has an empty text or one with spaces around it: \"$words\""
    }
}
foreach name [lsort [array names clip_mode]] {
    if {$clip_mode($name) ne "link" && ![info exists text($name)]} {
        fail "pt_BR.tsv: no text for $name"
    }
}

# The words numbers are joined from (locale.tcl): the tens said before a unit end in the
# joining "e", the hundred before more is "cento", the feminine forms are "uma", "duas" and
# hundreds in "-as", and the masculine ones are not.
foreach tens {2 3 4 5 6 7 8 9} {
    if {$text(Default/${tens}X) ne "$text(Default/${tens}0) e"} {
        fail "Default/${tens}X is \"$text(Default/${tens}X)\", not the tens and \"e\""
    }
}
foreach {clip wording} {
    Default/and "e" Default/1XX "cento" Default/100 "cem" Default/1000 "mil"
    Default/1 "um" Default/2 "dois" Default/1f "uma" Default/2f "duas"
    Default/hour "hora" Default/hours "horas" Default/minute "minuto" Default/minutes "minutos"
} {
    check_equal $clip $wording $text($clip)
}
foreach hundreds {2 3 4 5 6 7 8 9} {
    set masculine $text(Default/${hundreds}00)
    set feminine $text(Default/${hundreds}00f)
    if {![string match *os $masculine] ||
        $feminine ne "[string range $masculine 0 end-2]as"} {
        fail "Default/${hundreds}00 and ${hundreds}00f: \"$masculine\", \"$feminine\""
    }
}
# The nouns after a count of one and of more.
foreach {singular plural} {
    EchoLink/connected_station EchoLink/connected_stations
    Frn/connected_client Frn/connected_clients
    TclVoiceMail/new_message TclVoiceMail/new_messages
} {
    set one [split $text($singular)]
    set more [split $text($plural)]
    if {[llength $one] != [llength $more] || $one eq $more} {
        fail "$singular \"$text($singular)\" is not the singular of \"$text($plural)\""
    }
}

# The clips of SVXLink's standard voice, as its own pack lists them: none may be left out.
set standard_voice_counts {Default 138 Core 24 Help 3 Parrot 2 EchoLink 33 TclVoiceMail 19
    DtmfRepeater 2 PropagationMonitor 21 SelCallEnc 20 MetarInfo 311 Frn 10 Trx 1}
foreach {context count} $standard_voice_counts {
    set listed [llength [array names clip_mode "$context/*"]]
    if {$listed < $count} {
        fail "clips.tsv: $listed clips in $context, fewer than the standard voice's $count"
    }
}

# The clips the 19.09 scripts build from variables, with the values those variables take.
set built {}
set modules {Help Parrot EchoLink TclVoiceMail DtmfRepeater PropagationMonitor SelCallEnc
    MetarInfo Frn Trx}
foreach module $modules {
    # Module.tcl: activating, deactivating, the help and its header; Logic.tcl: active module.
    lappend built [list $module name] [list $module help] [list $module sub_commands_are]
}
foreach char [split abcdefghijklmnopqrstuvwxyz0123456789 ""] {
    # spellWord, with and without PHONETIC_SPELLING
    lappend built [list Default $char] [list Default phonetic_$char]
}
foreach unit {Hz kHz MHz GHz AM PM} {
    # playFrequency and the 12-hour playTime of SVXLink's English locale.tcl
    lappend built [list Core $unit]
}
foreach unit {m cm} {
    # PropagationMonitor's sayBand
    lappend built [list PropagationMonitor unit_$unit]
}
foreach variant {ZVEI1 ZVEI2 ZVEI3 PZVEI DZVEI EEA CCIR1 CCIR2 VDEW CCITT NATEL EIA EURO MODAT
                 PDZVEI PCCIR AUTOA QC2} {
    # ModuleSelCallEnc.tcl's variants, announced by play_help and play_standard
    lappend built [list SelCallEnc $variant]
}
for {set count 0} {$count <= 20} {incr count} {
    # TclVoiceMail's idle_announce_num_new_messages_for plays the count as a clip
    lappend built [list TclVoiceMail $count]
}
for {set digit 1} {$digit <= 9} {incr digit} {
    # MetarInfo's sayNumber: the thousands and the hundreds as clips
    lappend built [list MetarInfo $digit] [list MetarInfo ${digit}00]
}
# MetarInfo's event procedures (say, actualWX, rvr, runwaystate, trend...) play the words the
# module's code hands them; these are the words of ModuleMetarInfo.
foreach word {
    metarhelp airport clouds icao_available metar_not_valid
    left right center left_out right_out less_than more_than decreasing increasing ndt
    vicinity recent light heavy moderate from until
    bc bl br dr ds du dz fc fg fu fz gr gs hz ic mi pe pl po pr py ra sa sg sh sn sq ss ts va
    cavok cavok_long tcu tcu_long becmg becmg_long nosig nosig_long ao1 ao1_long ao2 ao2_long
    all ws clr rwy skc nsc tempo ocnl frq nsw cons
    mar alqds mod twr sfc dsnt lan loc fir presrr presfr abv agl btn cld cot nil obs obsc stnr
    turb valid wkn wspd ltg wx tsno fzrano maintenance_needed
    deposit_depth not reported unit_cms runways operational breaking_action poor medium_poor
    medium medium_good good figures_unreliable clear_and_dry damp wet_or_water_patches
    rime_or_frost_covered dry wet slush compacted_or_rolled frozen_ruts_or_ridges deposit
    contamination less_or_equal percent to unit_mm unit_mms friction_coefficient
    then steady steadily or unsteadily more_rapidly slowly
    unit_kms unit_meters unit_mile unit_miles unit_feet unit_kts unit_mps unit_mph unit_kph
    ndv dir_n dir_ne dir_e dir_se dir_s dir_sw dir_w dir_nw calm variable
    cld_acc cld_ac cld_as cld_cbmam cld_cb cld_cb_long cld_cc cld_cf cld_ci cld_cs cld_cu
    cld_tcu cld_tcu_long cld_cbmam_long cld_ns cld_sc cld_sf cld_st few sct bkn ovc
} {
    lappend built [list MetarInfo $word]
}
foreach conference {echotest linux} {
    # EchoLink's spellEchoLinkCallsign plays conf-<name> files it finds
    lappend built [list EchoLink conf-$conference]
}
foreach pair $built {
    lassign $pair context clip
    if {[resolve $context $clip] eq ""} {
        fail "$context/$clip is not in the pack"
    }
}

if {$scripts_dir eq ""} {
    finish
}
if {![file isdirectory [file join $scripts_dir events.d]]} {
    puts "SKIP: no SVXLink event scripts under $scripts_dir"
    exit 77
}

# Our grammar replaces every procedure of SVXLink's own locale.tcl.
set f [open [file join $scripts_dir events.d locale.tcl] r]
set english [read $f]
close $f
set f [open [file join $data_dir locale.tcl] r]
fconfigure $f -encoding utf-8
set ours [read $f]
close $f
set english_procs [regexp -all -inline -line {^proc\s+(\S+)} $english]
if {[llength $english_procs] == 0} {
    fail "no procedures found in SVXLink's locale.tcl"
}
foreach {-> name} $english_procs {
    if {![regexp -line "^proc\\s+(::)?[string trimleft $name :]\\s" $ours]} {
        fail "locale.tcl does not replace SVXLink's $name"
    }
}

# Each feminine caller of the grammar is a handler of these scripts, by the module's script
# and the procedure's name, so that a handler renamed by a new release is noticed.
if {![regexp {variable feminine_callers \{([^\}]*)\}} $ours -> callers] ||
    [llength $callers] == 0} {
    fail "no feminine callers found in locale.tcl"
} else {
    foreach caller $callers {
        set module [lindex [split $caller :] 0]
        set name [namespace tail $caller]
        set path [file join $scripts_dir events.d $module.tcl]
        set source ""
        if {[file readable $path]} {
            set f [open $path r]
            set source [read $f]
            close $f
        }
        if {![regexp -line "^proc\\s+$name\\s" $source]} {
            fail "the feminine caller $caller is no procedure of $path"
        }
    }
}

# The clips the scripts name outright. A module's scripts call playMsg with the clip alone
# (their own playMsg adds the module's context); the others give the context first.
proc script_clips {path} {
    set f [open $path r]
    set source [read $f]
    close $f
    set context ""
    regexp {namespace eval (\w+)} $source -> context
    set found {}
    foreach line [split $source "\n"] {
        if {[regexp {^\s*#} $line] || [regexp {proc\s+playMsg} $line]} {
            continue
        }
        foreach {-> words} [regexp -all -inline {(?:^|[\s\[;])playMsg\s+([^;\]\n]*)} $line] {
            set words [regexp -all -inline {"[^"]*"|[^\s"]+} $words]
            set words [lmap word $words {string trim $word "\""}]
            if {[llength $words] >= 2 && [lindex $words 0] ne "that"} {
                lassign $words clip_context clip
            } elseif {[llength $words] == 1 && $context ni {"" Logic Module}} {
                set clip_context $context
                set clip [lindex $words 0]
            } else {
                continue
            }
            if {[regexp {[$\[]} "$clip_context$clip"] || [string match ../* $clip_context]} {
                continue
            }
            lappend found [list $clip_context $clip]
        }
    }
    return $found
}

set scripts [glob -nocomplain -directory $scripts_dir events.tcl events.d/*.tcl modules.d/*.tcl]
set named {}
foreach path $scripts {
    foreach pair [script_clips $path] {
        lappend named [list [file tail $path] {*}$pair]
    }
}
if {[llength $named] < 150} {
    fail "only [llength $named] clips found in the scripts under $scripts_dir"
}

foreach entry $named {
    lassign $entry script context clip
    if {[resolve $context $clip] eq ""} {
        fail "$script: $context/$clip is not in the pack"
    }
}

if {$clip_list ne ""} {
    set listed 0
    foreach row [table_rows $clip_list] {
        lassign [split [lindex $row 1 0] /] context clip
        incr listed
        if {[resolve $context $clip] eq ""} {
            fail "[file tail $clip_list]:[lindex $row 0]: $context/$clip is not in the pack"
        }
    }
    if {$listed < 300} {
        fail "only $listed clips listed in $clip_list"
    }
}

finish
