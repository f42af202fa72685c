###############################################################################
#
# The METAR module says round hundreds and thousands with its own procedure,
# which would give "um mil quinhentos"; in Portuguese that is "mil e
# quinhentos". Anything else keeps the module's digit by digit reading.
#
# Installed as <sounds>/pt_BR/events.d/MetarInfo.tcl, sourced after
# SVXLink's own MetarInfo.tcl (see EchoLink.tcl for where each version puts
# the namespace).
#
###############################################################################

namespace eval MetarInfo {

if {[info procs sayNumber] eq ""} {
  return
}

proc sayNumber {number} {
  if {[regexp {^[1-9][0-9]{2,3}$} $number] && $number % 100 == 0} {
    playNumber $number "m"
  } else {
    spellNumber $number
  }
}

}
