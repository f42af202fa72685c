###############################################################################
#
# The voice mail module's counts of messages in Brazilian Portuguese, for
# any count: "uma mensagem nova", "vinte e duas mensagens novas", "duzentas
# mensagens novas"; a command it does not know read digit by digit.
#
# Installed as <sounds>/pt_BR/events.d/TclVoiceMail.tcl, sourced after
# SVXLink's own TclVoiceMail.tcl (see EchoLink.tcl for where each version
# puts the namespace).
#
###############################################################################

namespace eval TclVoiceMail {

if {[info procs play_next_new_message] eq ""} {
  return
}

proc playMessageCount {msg_cnt} {
  playNumber $msg_cnt "f"
  playMsg [expr {$msg_cnt == 1 ? "new_message" : "new_messages"}]
}

# Called, when the module is not active, to announce how many voice mails a
# user has. SVXLink's own handler plays the count as a clip of its own, so
# that counts above twenty are never said.
proc idle_announce_num_new_messages_for {call msg_cnt} {
  spellWord $call
  playSilence 200
  playMessageCount $msg_cnt
  playSilence 500
}

# Called when the user asks for the next new message.
proc play_next_new_message {msg_cnt {basename ""}} {
  playMessageCount $msg_cnt
  playSilence 500
  if {$msg_cnt > 0} {
    playMessage $basename
    playSilence 1000
    pnm_menu_help
  }
}

# Called when an invalid command is entered in the "logged in" mode.
proc logged_in_unknown_command {cmd} {
  spellNumber $cmd
  playMsg "unknown_command"
  playSilence 500
  logged_in_menu_help
}

# Called when an invalid command is entered after listening to a message.
proc pnm_unknown_command {cmd} {
  spellNumber $cmd
  playMsg "unknown_command"
  playSilence 500
  pnm_menu_help
}

}
