#pragma once

// Voice lists the tests of several layers share.

#include <string>
#include <vector>

#include "common/voice_info.h"
#include "engines/ui_event.h"

namespace vozelim::test {

// Two Brazilian voices out of order, one with two languages.
inline const std::vector<GoogleVoiceInfo> kGoogleCatalogue = {
    {"pt-BR-Wavenet-B", "MALE", {"pt-BR"}},
    {"en-US-Standard-C", "FEMALE", {"en-US"}},
    {"pt-BR-Neural2-A", "FEMALE", {"pt-BR"}},
    {"multi-voice", "NEUTRAL", {"es-ES", "en-US"}},
};

inline const std::vector<EdgeVoiceInfo> kEdgeCatalogue = {
    {"pt-BR-FranciscaNeural", "Microsoft Francisca Online", "Female", "pt-BR"},
    {"pt-BR-AntonioNeural", "Microsoft Antonio Online", "Male", "pt-BR"},
    {"en-GB-SoniaNeural", "Microsoft Sonia Online", "Female", "en-GB"},
};

// The Edge service's voice list as it sends it: two Brazilian voices, one of another
// language, one without gender and friendly name, one without locale.
inline constexpr char kEdgeVoiceListJson[] = R"json([
    {"ShortName": "en-US-AriaNeural", "Locale": "en-US", "Gender": "Female",
     "FriendlyName": "Microsoft Aria Online (Natural) - English (United States)"},
    {"ShortName": "pt-BR-ThalitaMultilingualNeural", "Locale": "pt-BR", "Gender": "Female",
     "FriendlyName": "Microsoft Thalita Online (Natural) - Portuguese (Brazil)"},
    {"ShortName": "pt-BR-AntonioNeural", "Locale": "pt-BR", "Gender": "Male",
     "FriendlyName": "Microsoft Antonio Online (Natural) - Portuguese (Brazil)"},
    {"ShortName": "de-DE-KatjaNeural", "Locale": "de-DE"},
    {"ShortName": "xx-XX-BrokenNeural", "Locale": ""}
])json";

// The voice list event that carries `voices`: "voices", "google_voices" or "edge_voices".
inline engines::UiEvent voices_event(std::vector<VoiceInfo> voices) {
    return local::LocalVoicesEvent{std::move(voices)};
}
inline engines::UiEvent voices_event(std::vector<GoogleVoiceInfo> voices) {
    return google::GoogleVoicesEvent{std::move(voices)};
}
inline engines::UiEvent voices_event(std::vector<EdgeVoiceInfo> voices) {
    return edge::EdgeVoicesEvent{std::move(voices)};
}

}  // namespace vozelim::test
