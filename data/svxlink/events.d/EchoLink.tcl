###############################################################################
#
# The EchoLink module's handlers that count stations or read node numbers,
# in Brazilian Portuguese: "uma estação conectada", "duas estações
# conectadas", a node number digit by digit ("nove oito sete meia...").
#
# Installed as <sounds>/pt_BR/events.d/EchoLink.tcl. SVXLink sources it after
# its own EchoLink.tcl, at the top level in 19.09 (::EchoLink) and inside the
# logic's namespace in the current releases (::SimplexLogic::EchoLink); the
# namespace below is relative so that it is the module's in both. Nothing is
# replaced when the module is not loaded.
#
###############################################################################

namespace eval EchoLink {

if {[info procs status_report] eq ""} {
  return
}

# Executed when a request to list all connected stations is received.
proc list_connected_stations {connected_stations} {
  set count [llength $connected_stations]
  playNumber $count "f"
  playSilence 50
  playMsg [expr {$count == 1 ? "connected_station" : "connected_stations"}]
  foreach {call} "$connected_stations" {
    spellEchoLinkCallsign $call
    playSilence 250
  }
}

# Executed when a status report is requested (manual identification).
proc status_report {} {
  variable num_connected_stations
  variable module_name
  global active_module

  if {$active_module == $module_name} {
    playNumber $num_connected_stations "f"
    playMsg [expr {$num_connected_stations == 1 ? "connected_station" :
                   "connected_stations"}]
  }
}

# Executed when an EchoLink id cannot be found in an outgoing connect request.
proc station_id_not_found {station_id} {
  spellNumber $station_id
  playMsg "not_found"
}

# Executed when the connect by callsign function cannot find a match.
proc cbc_no_match {code} {
  spellNumber $code
  playSilence 50
  playMsg "no_match"
}

# Executed when a local user asks for the local node ID.
proc play_node_id {my_node_id} {
  playMsg "node_id_is"
  playSilence 200
  if { $my_node_id != 0} {
    spellNumber $my_node_id
  } else {
    playMsg "unknown"
  }
}

}
