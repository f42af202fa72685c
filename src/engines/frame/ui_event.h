#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "common/voice_info.h"
#include "engines/frame/queue.h"

namespace vozelim::frame {

using VoiceList =
    std::variant<std::vector<VoiceInfo>, std::vector<GoogleVoiceInfo>, std::vector<EdgeVoiceInfo>>;

// What kind of failure an "error" event reports, where a front end acts on it.
enum class FailureKind {
    Other,
    // The service refused the request for now (too many requests: HTTP 429 or 503, or a
    // connection closed before any audio): the same request may be sent again after a pause.
    ServiceBusy,
};

// Thrown by a worker's handler for a ServiceBusy failure; what() is the description.
class ServiceBusy : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A message from a worker to the window. `type` is always set by the workers; every
// other field is present only where the event type carries it.
struct UiEvent {
    std::string type;
    std::optional<std::string> request_id;
    std::optional<bool> ok;
    std::optional<std::string> error;
    std::optional<std::string> temp_path;
    std::optional<VoiceList> voices;
    FailureKind failure = FailureKind::Other;  // of an "error" event
};

using UiEventQueue = Queue<UiEvent>;

// {type "error", request_id, error, failure}.
UiEvent error_event(std::optional<std::string> request_id, std::string error,
                    FailureKind failure = FailureKind::Other);

}  // namespace vozelim::frame
