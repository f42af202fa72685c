###############################################################################
#
# The current releases' handler for a module command they do not know,
# shared by the modules that have none of their own: the command is read
# digit by digit ("um dois três, comando desconhecido"), as it was keyed.
#
# Installed as <sounds>/pt_BR/events.d/Module.tcl, sourced after SVXLink's
# own Module.tcl inside each module's namespace. SVXLink 19.09 has no such
# handler, and nothing is replaced there.
#
###############################################################################

namespace eval Module {

if {[info procs unknown_command] eq ""} {
  return
}

proc unknown_command {cmd} {
  variable module_name
  if {${::active_module} != ${module_name}} {
    playMsg "name"
    playSilence 200
  }
  spellNumber $cmd
  playMsg "unknown_command"
}

}
