###############################################################################
#
# The Free Radio Network module's count of clients in Brazilian Portuguese:
# "um cliente conectado", "dois clientes conectados".
#
# Installed as <sounds>/pt_BR/events.d/Frn.tcl, sourced after SVXLink's own
# Frn.tcl (see EchoLink.tcl for where each version puts the namespace).
#
###############################################################################

namespace eval Frn {

if {[info procs count_clients] eq ""} {
  return
}

# Executed when the command to count the clients on the channel is received.
proc count_clients {count_clients} {
  playNumber $count_clients "m"
  playSilence 50
  playMsg [expr {$count_clients == 1 ? "connected_client" : "connected_clients"}]
  playSilence 250
}

}
