#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/voice_info.h"
#include "engines/frame/queue.h"

namespace vozelim::frame {

using VoiceList =
    std::variant<std::vector<VoiceInfo>, std::vector<GoogleVoiceInfo>, std::vector<EdgeVoiceInfo>>;

// A message from a worker to the window. `type` is always set by the workers; every
// other field is present only where the event type carries it.
struct UiEvent {
    std::string type;
    std::optional<std::string> request_id;
    std::optional<bool> ok;
    std::optional<std::string> error;
    std::optional<std::string> temp_path;
    std::optional<VoiceList> voices;
};

using UiEventQueue = Queue<UiEvent>;

// {type "error", request_id, error}.
UiEvent error_event(std::optional<std::string> request_id, std::string error);

}  // namespace vozelim::frame
