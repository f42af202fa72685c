###############################################################################
#
# The propagation monitor's handler for a command it does not know, in
# SVXLink 19.09: the command is read digit by digit, as it was keyed.
#
# Installed as <sounds>/pt_BR/events.d/PropagationMonitor.tcl, sourced after
# SVXLink's own PropagationMonitor.tcl (see EchoLink.tcl for where each
# version puts the namespace). The current releases use the modules' shared
# handler (Module.tcl) instead, which is left as it is here.
#
###############################################################################

namespace eval PropagationMonitor {

if {[info procs unknown_command] eq "" ||
    [namespace origin unknown_command] ne "[namespace current]::unknown_command"} {
  return
}

proc unknown_command {cmd} {
  spellNumber $cmd
  playMsg "unknown_command"
}

}
