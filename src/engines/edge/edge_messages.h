#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/voice_info.h"

// Edge's own messages: the synthesis command and its voice list.
namespace vozelim::edge {

// "synthesize" to Edge: prosody as the service's signed percentages ("+10%").
struct EdgeSynthesizeCommand {
    static constexpr const char* kName = "synthesize";
    std::optional<std::string> request_id;
    std::string text;
    std::string voice_id;
    std::string rate;
    std::string volume;
    std::string temp_path;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit) {
        visit("request_id", self.request_id);
        visit("text", self.text);
        visit("voice_id", self.voice_id);
        visit("rate", self.rate);
        visit("volume", self.volume);
        visit("temp_path", self.temp_path);
    }
};

struct EdgeVoicesEvent {
    static constexpr const char* kName = "edge_voices";
    std::vector<EdgeVoiceInfo> voices;
};

}  // namespace vozelim::edge
