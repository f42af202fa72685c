#include "session/session.h"

namespace vozelim {
namespace {

template <typename List>
List voices_of(const frame::UiEvent& event) {
    // A missing list counts as empty.
    return event.voices ? std::get<List>(*event.voices) : List{};
}

template <typename Catalogue>
std::vector<VoiceEntry> online_voices(const Catalogue& catalogue, const std::string& code) {
    return code.empty() ? catalogue.entries() : catalogue.entries(code);
}

template <typename Catalogue>
std::optional<VoiceEntry> online_default(const Catalogue& catalogue, std::string code) {
    if (code.empty())
        code = catalogue.preferred_code().value_or("");
    const auto list = catalogue.entries(code);
    if (list.empty())
        return std::nullopt;
    return list.front();
}

}  // namespace

std::optional<Provider> Session::take_voice_list(const frame::UiEvent& event) {
    if (event.type == "voices") {
        local_voices.replace(voices_of<std::vector<VoiceInfo>>(event));
        return Provider::Local;
    }
    if (event.type == "google_voices") {
        google_voices.replace(voices_of<std::vector<GoogleVoiceInfo>>(event));
        return Provider::Google;
    }
    if (event.type == "edge_voices") {
        edge_voices.replace(voices_of<std::vector<EdgeVoiceInfo>>(event));
        return Provider::Edge;
    }
    return std::nullopt;
}

std::vector<VoiceEntry> Session::voices(Provider provider, const std::string& language_code) const {
    switch (provider) {
        case Provider::Google:
            return online_voices(google_voices, language_code);
        case Provider::Edge:
            return online_voices(edge_voices, language_code);
        case Provider::Local:
            break;
    }
    return local_voices.entries();
}

std::optional<VoiceEntry> Session::default_voice(Provider provider,
                                                 const std::string& language_code) const {
    switch (provider) {
        case Provider::Google:
            return online_default(google_voices, language_code);
        case Provider::Edge:
            return online_default(edge_voices, language_code);
        case Provider::Local:
            break;
    }
    const auto label = local_voices.default_label();
    if (!label)
        return std::nullopt;
    const VoiceInfo& voice = *local_voices.by_label().find(*label);
    return VoiceEntry{voice.id, *label, voice.languages};
}

}  // namespace vozelim
