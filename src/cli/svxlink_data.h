#pragma once

// The SVXLink voice's data (data/svxlink), held in the program as bytes since it was built:
// an installed vozelim-cli needs no data folder.

#include <cstddef>
#include <string_view>

namespace vozelim::cli::svxlink_data {

struct Embedded {
    const unsigned char* data;
    std::size_t size;

    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The clips: CONTEXT/NAME, TAB, level|trim+level|link, TAB, the link's target.
extern const Embedded clips_tsv;
// Their Brazilian Portuguese texts: CONTEXT/NAME, TAB, text.
extern const Embedded pt_BR_tsv;
// The grammar that SVXLink sources from the language's events.d.
extern const Embedded locale_tcl;
// The voice's own versions of the module handlers that count things or read codes.
extern const Embedded events_d_EchoLink_tcl;
extern const Embedded events_d_Frn_tcl;
extern const Embedded events_d_TclVoiceMail_tcl;
extern const Embedded events_d_MetarInfo_tcl;
extern const Embedded events_d_PropagationMonitor_tcl;
extern const Embedded events_d_Module_tcl;

struct EventScript {
    const char* file_name;
    const Embedded* script;
};

// Every event script of the voice, as installed in the language's events.d: SVXLink sources
// each after its own script of the same name.
inline const EventScript event_scripts[] = {
    {"locale.tcl", &locale_tcl},
    {"EchoLink.tcl", &events_d_EchoLink_tcl},
    {"Frn.tcl", &events_d_Frn_tcl},
    {"TclVoiceMail.tcl", &events_d_TclVoiceMail_tcl},
    {"MetarInfo.tcl", &events_d_MetarInfo_tcl},
    {"PropagationMonitor.tcl", &events_d_PropagationMonitor_tcl},
    {"Module.tcl", &events_d_Module_tcl},
};

}  // namespace vozelim::cli::svxlink_data
