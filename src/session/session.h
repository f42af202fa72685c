#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engines/frame/ui_event.h"
#include "session/pending_requests.h"
#include "session/provider.h"
#include "session/voice_catalogue.h"

namespace vozelim {

// What a front end keeps of the workers' answers: the three voice catalogues and the
// outstanding requests. It runs on one thread (the front end's) and owns no worker; the
// front end submits through the workers' CommandSinks and hands every event in.
//
// A typical run: submit "voices" to a worker, pass its events to take_voice_list, pick a
// voice with voices() / default_voice(), submit with requests.submit_preview or
// requests.submit_save, and pass the answering event to requests.complete.
class Session {
  public:
    // Replaces the catalogue a "voices", "google_voices" or "edge_voices" event is for,
    // and says whose it was; nothing for events of other types. A list of another kind of
    // voice than the event type announces throws std::bad_variant_access.
    std::optional<Provider> take_voice_list(const frame::UiEvent& event);

    // A provider's voices in the window's order: the local list as a whole, or one
    // language of an online catalogue (every language when `language_code` is empty).
    std::vector<VoiceEntry> voices(Provider provider, const std::string& language_code = {}) const;

    // The voice the window selects by default: for the local engine the first Brazilian
    // Portuguese voice, else the first; online, the first voice of `language_code`, or of
    // the preferred language ("pt-BR", else the first code) when it is empty. Nothing when
    // there is no such voice.
    std::optional<VoiceEntry> default_voice(Provider provider,
                                            const std::string& language_code = {}) const;

    LocalVoiceCatalogue local_voices;
    GoogleVoiceCatalogue google_voices;
    EdgeVoiceCatalogue edge_voices;
    PendingRequests requests;
};

}  // namespace vozelim
