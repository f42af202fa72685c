#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/voice_info.h"

// Google's own messages: the synthesis command, its voice list, its preview and the refusal
// of a voice list without a key.
namespace vozelim::google {

// "synthesize" to Google: a preview or a save at `sample_rate`.
struct GoogleSynthesizeCommand {
    static constexpr const char* kName = "synthesize";
    std::optional<std::string> request_id;
    std::string purpose;  // "preview" or "save"
    std::string api_key;
    std::string text;
    std::string voice_name;
    std::string language_code;
    std::optional<long long> sample_rate;
    std::string temp_path;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit) {
        visit("request_id", self.request_id);
        visit("purpose", self.purpose);
        visit("api_key", self.api_key);
        visit("text", self.text);
        visit("voice_name", self.voice_name);
        visit("language_code", self.language_code);
        visit("sample_rate", self.sample_rate);
        visit("temp_path", self.temp_path);
    }
};

struct GoogleVoicesEvent {
    static constexpr const char* kName = "google_voices";
    std::vector<GoogleVoiceInfo> voices;
};

// A Google preview was written to `temp_path`.
struct GooglePreviewEvent {
    static constexpr const char* kName = "google_preview";
    std::optional<std::string> request_id;
    bool ok = true;
    std::string temp_path;
};

// Google's voice list was asked for without a key.
struct GoogleErrorEvent {
    static constexpr const char* kName = "google_error";
    std::optional<std::string> error;
};

}  // namespace vozelim::google
