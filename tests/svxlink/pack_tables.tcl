# Reads the voice's two tables (data/svxlink/clips.tsv and pt_BR.tsv) for the tests, and keeps
# the count of failed checks.
#
#   clip_mode(CONTEXT/NAME)  level, trim+level or link
#   clip_link(CONTEXT/NAME)  the link's target, as written
#   text(CONTEXT/NAME)       the clip's text
#   text_lines               every CONTEXT/NAME of pt_BR.tsv in order, repeats kept

set failures 0

proc fail {message} {
    incr ::failures
    puts "FAIL: $message"
}

proc check_equal {what expected actual} {
    if {$expected ne $actual} {
        fail "$what\n  expected: $expected\n  actual:   $actual"
    }
}

proc finish {} {
    if {$::failures > 0} {
        puts "$::failures check(s) failed"
        exit 1
    }
    puts "all checks passed"
    exit 0
}

# The lines of a table that are not comments or blank, each split at its tabs.
proc table_rows {path} {
    set f [open $path r]
    fconfigure $f -encoding utf-8
    set rows {}
    set number 0
    while {[gets $f line] >= 0} {
        incr number
        if {$line eq "" || [string index $line 0] eq "#"} {
            continue
        }
        lappend rows [list $number [split $line "\t"]]
    }
    close $f
    return $rows
}

proc load_tables {data_dir} {
    global clip_mode clip_link text text_lines
    array unset clip_mode
    array unset clip_link
    array unset text
    set text_lines {}
    foreach row [table_rows [file join $data_dir clips.tsv]] {
        lassign $row number fields
        if {[llength $fields] != 3} {
            fail "clips.tsv:$number: expected NAME, MODE and LINK separated by tabs"
            continue
        }
        lassign $fields name mode link
        if {[info exists clip_mode($name)]} {
            fail "clips.tsv:$number: $name listed twice"
        }
        set clip_mode($name) $mode
        set clip_link($name) $link
    }
    foreach row [table_rows [file join $data_dir pt_BR.tsv]] {
        lassign $row number fields
        if {[llength $fields] != 2} {
            fail "pt_BR.tsv:$number: expected NAME, a tab and the text"
            continue
        }
        lassign $fields name words
        lappend text_lines $name
        set text($name) $words
    }
}

# The clip a link points at, as CONTEXT/NAME.
proc link_target {name} {
    set context [lindex [split $name /] 0]
    set target $::clip_link($name)
    if {[string match ../* $target]} {
        return [string range $target 3 end]
    }
    return "$context/$target"
}

# Whether the pack holds a file for CONTEXT/NAME: a clip with a text, or a link to one.
proc in_pack {name} {
    if {![info exists ::clip_mode($name)]} {
        return 0
    }
    if {$::clip_mode($name) eq "link"} {
        set target [link_target $name]
        return [expr {[info exists ::clip_mode($target)] && $::clip_mode($target) ne "link"
                      && [info exists ::text($target)]}]
    }
    return [info exists ::text($name)]
}

# What SVXLink's playMsg finds for CONTEXT and NAME: the clip of that context, else the one of
# the Default context, else "".
proc resolve {context name} {
    foreach candidate [list "$context/$name" "Default/$name"] {
        if {[in_pack $candidate]} {
            return $candidate
        }
    }
    return ""
}
