# SVXLink's own event scripts (an installed share/svxlink: Debian's svxlink-server, 19.09, or a
# current release built from source) loaded the way that SVXLink loads them, with the voice's
# scripts after them and the C++ side stubbed: every event of the table must play clips whose
# texts join into the Portuguese an operator expects to hear, under either.
#
#   tclsh events_test.tcl DATA_DIR SCRIPTS [LOGIC]
#
# LOGIC is SimplexLogic (the default: the logic's and the modules' events) or ReflectorLogic
# (its talk group events; the current releases only). Exits 77, a skip, when SCRIPTS holds no
# events.tcl.

lassign $argv data_dir share_dir logic
if {$logic eq ""} {
    set logic SimplexLogic
}
source [file join [file dirname [info script]] pack_tables.tcl]
load_tables $data_dir
set data_dir [file normalize $data_dir]
if {![file readable [file join $share_dir events.tcl]]} {
    puts "SKIP: no SVXLink event scripts under $share_dir"
    exit 77
}
set share_dir [file normalize $share_dir]
# The current releases load everything into the logic's namespace, from globals.tcl on.
set current [file exists [file join $share_dir events.d globals.tcl]]
set test_ns [expr {$current ? "::$logic" : ""}]
if {$logic eq "ReflectorLogic" && !$current} {
    puts "SKIP: this SVXLink's ReflectorLogic runs no event scripts"
    exit 77
}

# events.tcl finds everything beside itself: the standard scripts, the Tcl modules (none
# here: they need their own configuration) and the language's scripts, from our data.
set work [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] \
    "svxlink-events-[pid]"]
file delete -force $work
file mkdir [file join $work modules.d] [file join $work sounds pt_BR events.d]
file link -symbolic [file join $work events.tcl] [file join $share_dir events.tcl]
file link -symbolic [file join $work events.d] [file join $share_dir events.d]
# events.tcl wants at least one module script.
set f [open [file join $work modules.d none.tcl] w]
close $f
foreach script [concat [list [file join $data_dir locale.tcl]] \
                    [glob -directory [file join $data_dir events.d] *.tcl]] {
    file link -symbolic [file join $work sounds pt_BR events.d [file tail $script]] $script
}

# What SVXLink's C++ side gives the scripts of the logic, a simplex one with these modules
# loaded or a reflector one.
set logic_name $logic
set logic_type [expr {$logic eq "ReflectorLogic" ? "Reflector" : "Simplex"}]
set is_core_event_handler 1
set script_path [file join $work events.tcl]
set mycall PY2ABC
set report_ctcss 0
set active_module ""
set loaded_modules [expr {$logic eq "ReflectorLogic" ? "" :
                          "EchoLink Frn TclVoiceMail MetarInfo PropagationMonitor"}]
array set config [list $logic/TYPE $logic_type $logic/CALLSIGN PY2ABC $logic/DEFAULT_LANG pt_BR \
    $logic/LONG_IDENT_INTERVAL 60]
foreach {key value} [array get config] {
    namespace eval ${test_ns}::Logic [list variable CFG_[lindex [split $key /] 1] $value]
}
proc getConfigValue {section name default} {
    return [expr {[info exists ::config($section/$name)] ? $::config($section/$name) : $default}]
}
# The setting as each version hands it over.
proc set_time_format {format} {
    set ::config($::logic/TIME_FORMAT) $format
    set ${::test_ns}::Logic::CFG_TIME_FORMAT $format
}
if {!$current} {
    # 19.09 has no getConfigValue, and sets each module's configuration before loading.
    rename getConfigValue {}
    set module_id 1
    foreach module $loaded_modules {
        namespace eval $module [list variable CFG_ID [incr module_id]]
        namespace eval $module [list variable CFG_NAME $module]
    }
}
foreach command {playTone recordStart recordStop deactivateModule playDtmf injectDtmf
                 setConfigValue publishStateEvent} {
    proc $command args {}
}
# Pauses are heard as "(MS)" where a case asks for them.
set record_pauses 0
proc playSilence {ms} {
    if {$::record_pauses} {
        lappend ::played "pause:$ms"
    }
}
set played {}
proc playFile {path} {
    lappend ::played "file:$path"
}

# Whatever happens, the folder goes at the end.
if {[catch {
    source $script_path

    # The clips SVXLink would find, recorded by name (the file would be there in a real pack); a
    # clip looked for without a warning (a talk group's own name) may be missing.
    proc playMsg {context msg {warn 1}} {
        set found [resolve $context $msg]
        if {$found ne "" || $warn} {
            lappend ::played [expr {$found eq "" ? "missing:$context/$msg" : $found}]
        }
        return [expr {$found ne ""}]
    }

    # What the clips played say, one text after the other.
    proc heard {} {
        set words {}
        foreach clip $::played {
            if {[regexp {^pause:(\d+)$} $clip -> ms]} {
                lappend words "($ms)"
                continue
            }
            if {[info exists ::clip_mode($clip)] && $::clip_mode($clip) eq "link"} {
                set clip [link_target $clip]
            }
            lappend words [expr {[info exists ::text($clip)] ? $::text($clip) : "<$clip>"}]
        }
        return [join $words " "]
    }

    # Runs SCRIPT at the top level and checks what it said.
    proc expect_heard {script expected} {
        set ::played {}
        if {[catch {uplevel #0 $script} message]} {
            fail "$script: $message"
            return
        }
        check_equal $script $expected [heard]
    }

    # The reflector's talk groups, said digit by digit.
    if {$logic eq "ReflectorLogic"} {
        set ${test_ns}::reflector_connection_established 1
        set ${test_ns}::selected_tg 240
        expect_heard ${test_ns}::report_tg_status \
            "refletor conectado grupo de conversação dois quatro zero"
        set ${test_ns}::reflector_connection_established 0
        set ${test_ns}::selected_tg 0
        set ${test_ns}::previous_tg 91
        expect_heard ${test_ns}::report_tg_status \
            "refletor desconectado último grupo de conversação nove um"
        expect_heard [list ${test_ns}::tg_qsy 2406 240] "QSY dois quatro zero meia"
        expect_heard [list ${test_ns}::tg_qsy_pending 91] "QSY nove um pendente"
        expect_heard ${test_ns}::tg_qsy_failed "QSY falha na operação"
        return
    }

    set callsign "Papa Yankee dois Alfa Bravo Charlie"
    foreach {stations said} {
        0   "zero estações conectadas"
        1   "uma estação conectada"
        2   "duas estações conectadas"
        21  "vinte e uma estações conectadas"
        22  "vinte e duas estações conectadas"
        200 "duzentas estações conectadas"
    } {
        set ::active_module EchoLink
        set ${test_ns}::EchoLink::num_connected_stations $stations
        expect_heard ${test_ns}::EchoLink::status_report $said
    }
    set ::active_module ""
    expect_heard [list ${test_ns}::EchoLink::list_connected_stations {PY2ABC}] \
        "uma estação conectada $callsign"
    expect_heard [list ${test_ns}::EchoLink::list_connected_stations {PY2ABC PU2XYZ}] \
        "duas estações conectadas $callsign Papa Uniforme dois X-ray Yankee Zulu"
    expect_heard [list ${test_ns}::EchoLink::play_node_id 123456] \
        "O número deste nó é um dois três quatro cinco meia"
    expect_heard [list ${test_ns}::EchoLink::play_node_id 0] "O número deste nó é desconhecido"
    expect_heard [list ${test_ns}::EchoLink::station_id_not_found 9467] \
        "nove quatro meia sete não encontrado"
    expect_heard [list ${test_ns}::EchoLink::cbc_no_match 7922] \
        "sete nove dois dois nenhuma estação encontrada com esse código"

    expect_heard [list ${test_ns}::Frn::count_clients 1] "um cliente conectado"
    expect_heard [list ${test_ns}::Frn::count_clients 2] "dois clientes conectados"
    expect_heard [list ${test_ns}::Frn::count_clients 201] "duzentos e um clientes conectados"

    foreach {messages said} {
        0   "zero mensagens novas"
        1   "uma mensagem nova"
        2   "duas mensagens novas"
        20  "vinte mensagens novas"
        37  "trinta e sete mensagens novas"
        99  "noventa e nove mensagens novas"
        200 "duzentas mensagens novas"
        252 "duzentas e cinquenta e duas mensagens novas"
    } {
        expect_heard \
            [list ${test_ns}::TclVoiceMail::idle_announce_num_new_messages_for PY2ABC $messages] \
            "$callsign $said"
    }
    expect_heard [list ${test_ns}::TclVoiceMail::play_next_new_message 0] "zero mensagens novas"
    expect_heard [list ${test_ns}::TclVoiceMail::play_next_new_message 1 /spool/msg] \
        "uma mensagem nova <file:/spool/msg_subj.wav> <file:/spool/msg_mesg.wav>"

    # The voice's handlers keep SVXLink's pauses, and spelled words are kept apart.
    set record_pauses 1
    expect_heard [list ${test_ns}::EchoLink::list_connected_stations {PY2ABC}] \
        "uma (50) estação conectada Papa (150) Yankee (150) dois (150) Alfa (150) Bravo (150)\
         Charlie (250)"
    expect_heard [list ${test_ns}::EchoLink::play_node_id 12] "O número deste nó é (200) um dois"
    expect_heard [list ${test_ns}::EchoLink::cbc_no_match 79] \
        "sete nove (50) nenhuma estação encontrada com esse código"
    expect_heard [list ${test_ns}::Frn::count_clients 1] "um (50) cliente conectado (250)"
    expect_heard [list ${test_ns}::TclVoiceMail::idle_announce_num_new_messages_for PU2XY 1] \
        "Papa (150) Uniforme (150) dois (150) X-ray (150) Yankee (200) uma mensagem nova (500)"
    expect_heard [list ${test_ns}::TclVoiceMail::play_next_new_message 1 /spool/msg] \
        "uma mensagem nova (500) <file:/spool/msg_subj.wav> (1000) <file:/spool/msg_mesg.wav>\
         (1000)"
    set record_pauses 0

    # Commands a module does not know, read as they were keyed.
    expect_heard [list ${test_ns}::TclVoiceMail::logged_in_unknown_command 123] \
        "um dois três comando desconhecido"
    expect_heard [list ${test_ns}::TclVoiceMail::pnm_unknown_command 45] \
        "quatro cinco comando desconhecido"
    set ::active_module PropagationMonitor
    expect_heard [list ${test_ns}::PropagationMonitor::unknown_command 906] \
        "nove zero meia comando desconhecido"
    set ::active_module ""

    foreach {distance said} {
        1500 "mil e quinhentos" 2000 "dois mil" 800 "oitocentos" 1520 "um cinco dois zero"
    } {
        expect_heard [list ${test_ns}::MetarInfo::visibility $distance unit_meters] \
            "visibilidade $said metros"
    }

    # The long identification: callsign and time (EchoLink reports its stations only when active).
    set ${test_ns}::EchoLink::num_connected_stations 1
    expect_heard [list ${test_ns}::Logic::send_long_ident 15 30] \
        "$callsign Hora certa: quinze horas e trinta minutos"
    set_time_format 12
    foreach {hour minute said} {
        15 30 "três horas e trinta minutos da tarde"
        3  5  "três horas e cinco minutos da madrugada"
        9  0  "nove horas da manhã"
        21 1  "nove horas e um minuto da noite"
        1  0  "uma hora da madrugada"
        0  15 "meia-noite e quinze minutos"
        12 0  "meio-dia"
    } {
        expect_heard [list ${test_ns}::Logic::send_long_ident $hour $minute] "$callsign Hora certa: $said"
    }
} message options] && [dict get $options -code] == 1} {
    fail "[dict get $options -errorinfo]"
}
file delete -force $work
finish
