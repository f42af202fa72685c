###############################################################################
#
# Brazilian Portuguese for SVXLink: how numbers, times, frequencies and
# spelled words are said.
#
# Installed as <sounds>/pt_BR/events.d/locale.tcl, beside the voice's own
# versions of the module handlers that count things (EchoLink.tcl, Frn.tcl,
# TclVoiceMail.tcl, MetarInfo.tcl). SVXLink 19.09 sources it at the top
# level after its own scripts; the current releases source it inside the
# logic's namespace (::SimplexLogic, ::ReflectorLogic...) right after their
# English locale.tcl. The procedures below are therefore defined without a
# leading "::", so that they replace the English ones wherever those are.
# They play only clips of this voice (clips.tsv).
#
#   21      vinte e um          (2X + 1)
#   101     cento e um          (1XX + and + 1)
#   230     duzentos e trinta
#   1001    mil e um
#   2024    dois mil e vinte e quatro
#   136.5   cento e trinta e seis vírgula cinco
#   01      zero um             (a leading zero: read digit by digit)
#   15:30   quinze horas e trinta minutos
#   00:00   meia-noite          12:00 meio-dia
#   TIME_FORMAT=12:  15:30  três horas e trinta minutos da tarde
#
###############################################################################

namespace eval ::ptBR {
  # Event procedures whose numbers count a feminine noun ("duas estações
  # conectadas", "duas mensagens novas", "duas horas"), by their module
  # namespace and name: SVXLink 19.09 has them as ::EchoLink::status_report,
  # the current releases as ::SimplexLogic::EchoLink::status_report.
  # playNumber looks at who called it; add your own event procedures here if
  # they need it.
  variable feminine_callers {
    EchoLink::list_connected_stations
    EchoLink::status_report
    TclVoiceMail::play_next_new_message
    TclVoiceMail::idle_announce_num_new_messages_for
    MetarInfo::rmk_precipitation
  }

  # The pause between the words of a spelled callsign, in milliseconds.
  variable spelling_pause 150

  # A setting of the logic: through getConfigValue in the current releases,
  # from the Logic namespace (CFG_NAME) in 19.09.
  proc config {name default} {
    if {[info commands ::getConfigValue] ne "" && [info exists ::logic_name]} {
      return [::getConfigValue $::logic_name $name $default]
    }
    if {[info exists ::Logic::CFG_$name]} {
      return [set ::Logic::CFG_$name]
    }
    return $default
  }

  # The logic's PHONETIC_SPELLING, 1 when not set.
  proc phoneticSpelling {} {
    return [expr {[config PHONETIC_SPELLING 1] != 0}]
  }

  proc clip {name} {
    playMsg "Default" $name
  }

  # "f" when the procedure that called the public procedure, LEVELS frames
  # above this one, counts a feminine noun; "m" otherwise.
  proc callerGender {levels} {
    variable feminine_callers
    set level [expr {[info level] - $levels - 1}]
    if {$level < 1} {
      return "m"
    }
    set name [namespace tail [lindex [info level $level] 0]]
    set ns [uplevel [expr {$levels + 1}] {namespace current}]
    set caller [expr {$ns eq "::" ? "::$name" : "${ns}::$name"}]
    foreach feminine $feminine_callers {
      if {[string match "*::$feminine" $caller]} {
        return "f"
      }
    }
    return "m"
  }

  proc unit {n gender} {
    if {$gender eq "f" && ($n == 1 || $n == 2)} {
      return "${n}f"
    }
    return $n
  }

  # 1 to 99
  proc below100 {n gender} {
    if {$n < 20 || $n % 10 == 0} {
      clip [unit $n $gender]
    } else {
      clip "[expr {$n / 10}]X"
      clip [unit [expr {$n % 10}] $gender]
    }
  }

  # 1 to 999: "cem" alone, "cento e ..." before more, "duzentos e ..."
  proc below1000 {n gender} {
    set hundreds [expr {$n / 100}]
    set rest [expr {$n % 100}]
    if {$hundreds > 0} {
      if {$hundreds == 1} {
        set word [expr {$rest == 0 ? "100" : "1XX"}]
      } else {
        set word "${hundreds}00[expr {$gender eq "f" ? "f" : ""}]"
      }
      clip $word
      if {$rest == 0} {
        return
      }
      clip "and"
    }
    below100 $rest $gender
  }

  # 0 to 999999. After "mil" comes "e" only before a number below one hundred
  # or a round hundred: "mil e um", "mil e quinhentos", "mil duzentos e dez".
  proc words {n gender} {
    if {$n == 0} {
      clip "0"
      return
    }
    set thousands [expr {$n / 1000}]
    set rest [expr {$n % 1000}]
    if {$thousands > 0} {
      if {$thousands > 1} {
        below1000 $thousands $gender
      }
      clip "1000"
      if {$rest == 0} {
        return
      }
      if {$rest < 100 || $rest % 100 == 0} {
        clip "and"
      }
    }
    below1000 $rest $gender
  }

  # Digit by digit, as codes and call numbers are read; six is "meia".
  proc digits {text} {
    foreach ch [split $text ""] {
      if {$ch eq "6"} {
        clip "phonetic_6"
      } elseif {[string is digit -strict $ch]} {
        clip $ch
      } elseif {$ch eq "." || $ch eq ","} {
        clip "decimal"
      } elseif {$ch eq "-"} {
        clip "minus"
      } elseif {$ch eq "+"} {
        clip "plus"
      } elseif {$ch eq "*"} {
        clip "star"
      } elseif {$ch eq "/"} {
        clip "slash"
      } elseif {[regexp {^[a-zA-Z]$} $ch]} {
        clip [string tolower $ch]
      }
    }
  }

  # A whole number given as digits. Quantities up to 999999 are said as
  # numbers; a leading zero or more digits than that make it a code.
  proc integer {text gender} {
    if {[string length $text] > 6 ||
        ([string length $text] > 1 && [string index $text 0] eq "0")} {
      digits $text
    } else {
      words [scan $text %d] $gender
    }
  }

  # A number as SVXLink's scripts pass it: an optional sign, digits, an
  # optional fraction after "." (or ","). A sign on zero is not said, and
  # ".5" is "zero vírgula cinco". Anything else is read character by character.
  proc number {text gender} {
    if {![regexp {^\s*([+-]?)(\d*)(?:[.,](\d*))?\s*$} $text -> sign whole fraction] ||
        "$whole$fraction" eq ""} {
      digits $text
      return
    }
    if {$whole eq ""} {
      set whole "0"
    }
    if {[string trim "$whole$fraction" "0"] ne ""} {
      if {$sign eq "-"} {
        clip "minus"
      } elseif {$sign eq "+"} {
        clip "plus"
      }
    }
    integer $whole $gender
    if {$fraction ne ""} {
      clip "decimal"
      # "vírgula cinco", "vírgula vinte e cinco", but "vírgula zero cinco"
      if {[string index $fraction 0] eq "0" || [string length $fraction] > 3} {
        digits $fraction
      } else {
        words [scan $fraction %d] "m"
      }
    }
  }
}


#
# Spell a word letter by letter: the phonetic alphabet that Brazilian
# operators use, or the names of the letters when PHONETIC_SPELLING=0, with a
# short pause between the words so that they do not run into one.
#
proc spellWord {word} {
  set phonetic [::ptBR::phoneticSpelling]
  set first 1
  foreach char [split [string tolower $word] ""] {
    if {[regexp {^[a-z0-9]$} $char]} {
      set name [expr {$phonetic ? "phonetic_$char" : $char}]
    } elseif {$char eq "/"} {
      set name "slash"
    } elseif {$char eq "-"} {
      set name "dash"
    } elseif {$char eq "*"} {
      set name "star"
    } else {
      continue
    }
    if {!$first} {
      playSilence $::ptBR::spelling_pause
    }
    set first 0
    playMsg "Default" $name
  }
}


#
# Read a number digit by digit ("um dois meia vírgula cinco").
#
proc spellNumber {number} {
  ::ptBR::digits $number
}


#
# Say a two-digit number (00-99); with a leading zero, digit by digit.
#
proc playTwoDigitNumber {number} {
  if {[string length $number] != 2} {
    puts "*** WARNING: Function playTwoDigitNumber received a non two digit number: $number"
    return
  }
  ::ptBR::number $number [::ptBR::callerGender 1]
}


#
# Say a three-digit number (000-999); with a leading zero, digit by digit.
#
proc playThreeDigitNumber {number} {
  if {[string length $number] != 3} {
    puts "*** WARNING: Function playThreeDigitNumber received a non three digit number: $number"
    return
  }
  ::ptBR::number $number [::ptBR::callerGender 1]
}


#
# Say a number: whole numbers up to 999999, signed numbers, decimals with
# "vírgula". GENDER is "m" or "f" for the noun that follows; when left out it
# is "f" for the callers listed in ::ptBR::feminine_callers.
#
proc playNumber {number {gender ""}} {
  if {$gender eq ""} {
    set gender [::ptBR::callerGender 1]
  }
  ::ptBR::number $number $gender
}


#
# Say the time. On the 24-hour clock, as Brazilian repeaters do unless the
# logic sets TIME_FORMAT=12: "uma hora", "quinze horas e trinta minutos",
# "meia-noite", "meio-dia e cinco minutos". On the 12-hour clock the hour is
# followed by the part of the day: "três horas da madrugada" (1 to 5), "da
# manhã" (6 to 11), "da tarde" (13 to 18), "da noite" (19 to 23).
#
proc playTime {hour minute} {
  if {[scan $hour "%d" hour] != 1 || $hour < 0 || $hour > 23} {
    error "playTime: Non digit hour or value out of range: $hour"
  }
  if {[scan $minute "%d" minute] != 1 || $minute < 0 || $minute > 59} {
    error "playTime: Non digit minute or value out of range: $minute"
  }

  set part ""
  if {[::ptBR::config TIME_FORMAT 24] == 12 && $hour != 0 && $hour != 12} {
    set part [expr {$hour <= 5 ? "small_hours" : $hour < 12 ? "morning" :
                    $hour <= 18 ? "afternoon" : "evening"}]
    if {$hour > 12} {
      incr hour -12
    }
  }
  if {$hour == 0} {
    playMsg "Default" "midnight"
  } elseif {$hour == 12} {
    playMsg "Default" "noon"
  } else {
    ::ptBR::words $hour "f"
    playMsg "Default" [expr {$hour == 1 ? "hour" : "hours"}]
  }
  if {$minute != 0} {
    playMsg "Default" "and"
    ::ptBR::words $minute "m"
    playMsg "Default" [expr {$minute == 1 ? "minute" : "minutes"}]
  }
  if {$part ne ""} {
    playMsg "Default" $part
  }
  playSilence 100
}


#
# Say a frequency given in Hz with the unit that suits it:
# 145525000 is "cento e quarenta e cinco vírgula quinhentos e vinte e cinco
# megahertz", 88.5 is "oitenta e oito vírgula cinco hertz".
#
proc playFrequency {fq} {
  if {$fq < 1000} {
    set unit "Hz"
  } elseif {$fq < 1000000} {
    set fq [expr {$fq / 1000.0}]
    set unit "kHz"
  } elseif {$fq < 1000000000} {
    set fq [expr {$fq / 1000000.0}]
    set unit "MHz"
  } else {
    set fq [expr {$fq / 1000000000.0}]
    set unit "GHz"
  }
  set value [string trimright [string trimright [format "%.3f" $fq] "0"] "."]
  ::ptBR::number $value "m"
  playMsg "Default" $unit
}
