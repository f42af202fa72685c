#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engines/ui_event.h"
#include "session/pending_requests.h"
#include "session/provider.h"
#include "session/voice_catalogue.h"

namespace vozelim {

// What a voice list changes in a front end's lists.
struct VoiceListShown {
    Provider provider = Provider::Local;
    // Online: the language codes to offer, in plain character order.
    std::vector<std::string> codes;
    // Online: the language to select; nothing when the list had no voice.
    std::optional<std::string> language;
    // The voice labels to offer; nothing when the voice list keeps what it shows (an online
    // list without voices).
    std::optional<std::vector<std::string>> labels;
    // The label to select; nothing when the selection keeps its text.
    std::optional<std::string> selected;
    std::string status;
};

// The voice labels of one language, as a front end offers them after a language choice.
struct LanguageShown {
    std::vector<std::string> labels;
    // The first label, or "" when there is none.
    std::string selected;
};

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
    // and says whose it was; nothing for events of other types.
    std::optional<Provider> take_voice_list(const engines::UiEvent& event);

    // A provider's voices in the window's order, those of one language (every language when
    // `language_code` is empty).
    std::vector<VoiceEntry> voices(Provider provider, const std::string& language_code = {}) const;

    // The voice the window selects by default: for the local engine the first Brazilian
    // Portuguese voice, else the first; online, the first voice of `language_code`, or of
    // the preferred language ("pt-BR", else the first code) when it is empty. Nothing when
    // there is no such voice.
    std::optional<VoiceEntry> default_voice(Provider provider,
                                            const std::string& language_code = {}) const;

    // As take_voice_list, and works out what the window's lists then show: the local list
    // as a whole, its first Brazilian Portuguese voice selected; online, the codes with the
    // preferred language selected and its voices shown (show_language). Nothing for events
    // of other types.
    std::optional<VoiceListShown> show_voice_list(const engines::UiEvent& event);

    // The voices of one language of an online provider in the window's order; they become
    // the ones voice_id() looks labels up in. The local provider has no languages: any
    // provider but Edge means Google, as the window's language list treats it.
    LanguageShown show_language(Provider provider, const std::string& code);

    // The id a request takes for the label as shown: for the local provider looked up in
    // its catalogue, online among the voices of the language last shown; "" when the label
    // is not there.
    std::string voice_id(Provider provider, const std::string& label) const;

    // Online, the language chosen when none is given: "pt-BR" when the catalogue has it,
    // else its first code; "" when it is empty, and for the local provider.
    std::string preferred_language(Provider provider) const;

    // Why no voice can be chosen: the provider lists none, or none for `language_code`.
    std::string no_voice_text(Provider provider, const std::string& language_code) const;

    // Label → id of the voices last shown: a provider's whole list, or online the language
    // last shown.
    const OrderedMap<std::string>& shown_voices(Provider provider) const {
        return _shown[static_cast<std::size_t>(provider)];
    }

    LocalVoiceCatalogue local_voices;
    GoogleVoiceCatalogue google_voices;
    EdgeVoiceCatalogue edge_voices;
    PendingRequests requests;

  private:
    VoiceCatalogue& _catalogue(Provider provider);
    const VoiceCatalogue& _catalogue(Provider provider) const;

    std::array<OrderedMap<std::string>, kProviders.size()> _shown;
};

// The status texts of a front end.

// When a voice list has arrived: "{n} vozes carregadas" and its online forms, `count`
// being the number of voices the worker listed.
std::string voices_loaded_status(Provider provider, std::size_t count);
// When the provider lists no voice at all.
std::string no_voices_status(Provider provider);
// While a preview is being made.
std::string preview_status(Provider provider);
// While a save is being made: "Gerando ({label})...".
std::string save_status(const std::string& profile_label);

}  // namespace vozelim
