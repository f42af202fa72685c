#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/voice_info.h"

// The local engine's own messages: the command that speaks a text, and its voice list.
namespace vozelim::local {

// "save": the local engine speaks `text` into a WAV file at `temp_path`.
struct LocalSaveCommand {
    static constexpr const char* kName = "save";
    std::optional<std::string> request_id;
    std::string text;
    std::string temp_path;
    std::string voice_id;
    std::optional<long long> rate;  // words per minute
    std::optional<double> volume;   // 0.0 to 1.0
    // The speech is wanted in the answer (SavedEvent::audio) rather than in `temp_path`, where
    // the engine can hand it over so.
    bool audio_in_memory = false;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit) {
        visit("request_id", self.request_id);
        visit("text", self.text);
        visit("temp_path", self.temp_path);
        visit("voice_id", self.voice_id);
        visit("rate", self.rate);
        visit("volume", self.volume);
        visit("audio_in_memory", self.audio_in_memory);
    }
};

// The local engine's voices.
struct LocalVoicesEvent {
    static constexpr const char* kName = "voices";
    std::vector<VoiceInfo> voices;
};

}  // namespace vozelim::local
