#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/spoken_audio.h"
#include "common/voice_info.h"
#include "engines/frame/queue.h"

namespace vozelim::frame {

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

// The messages from a worker to a front end, one struct per event type; kName is the
// type's name as logs and tests spell it. The workers always fill in `error` where an
// event has one; a front end still shows a text of its own for an event without it.

// The local engine failed to start; its worker has stopped.
struct FatalEvent {
    static constexpr const char* kName = "fatal";
    std::string error;
};

// The local engine's voices.
struct LocalVoicesEvent {
    static constexpr const char* kName = "voices";
    std::vector<VoiceInfo> voices;
};

struct GoogleVoicesEvent {
    static constexpr const char* kName = "google_voices";
    std::vector<GoogleVoiceInfo> voices;
};

struct EdgeVoicesEvent {
    static constexpr const char* kName = "edge_voices";
    std::vector<EdgeVoiceInfo> voices;
};

// A request's audio was written to `temp_path` (`ok`), or the request was refused (`error`).
struct SavedEvent {
    static constexpr const char* kName = "saved";
    std::optional<std::string> request_id;
    bool ok = false;
    std::string temp_path;             // when ok
    std::optional<std::string> error;  // when not ok
    // When ok and the request asked for its speech in memory and the engine could hand it
    // over: the speech, with `temp_path` left as it was.
    std::optional<SpokenAudio> audio;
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

// A command failed or was refused.
struct ErrorEvent {
    static constexpr const char* kName = "error";
    std::optional<std::string> request_id;
    std::optional<std::string> error;
    FailureKind failure = FailureKind::Other;
};

// Not from a worker: the command line puts it on its own queue when the user interrupts
// the run, so that the wait for an answer ends.
struct InterruptedEvent {
    static constexpr const char* kName = "interrupted";
    int exit_status = 0;
};

using UiEvent =
    std::variant<FatalEvent, LocalVoicesEvent, GoogleVoicesEvent, EdgeVoicesEvent, SavedEvent,
                 GooglePreviewEvent, GoogleErrorEvent, ErrorEvent, InterruptedEvent>;

using UiEventQueue = Queue<UiEvent>;

// The events that bring a provider's voice list.
template <typename Event>
inline constexpr bool kIsVoiceList =
    std::is_same_v<Event, LocalVoicesEvent> || std::is_same_v<Event, GoogleVoicesEvent> ||
    std::is_same_v<Event, EdgeVoicesEvent>;

// The events that answer a preview or a save (or report a failed command).
template <typename Event>
inline constexpr bool kAnswersRequest =
    std::is_same_v<Event, SavedEvent> || std::is_same_v<Event, GooglePreviewEvent> ||
    std::is_same_v<Event, ErrorEvent>;

// The event's type name ("saved", "error", ...).
const char* event_type(const UiEvent& event);

// The request an event answers; nothing for the types that answer none, and when the
// command had no request id.
std::optional<std::string> event_request_id(const UiEvent& event);

// {type "error", request_id, error, failure}.
UiEvent error_event(std::optional<std::string> request_id, std::string error,
                    FailureKind failure = FailureKind::Other);

// {type "saved", request_id, ok true, temp_path}: the file a request asked for is written,
// or its speech is handed over in `audio`.
UiEvent saved_event(std::optional<std::string> request_id, std::string temp_path,
                    std::optional<SpokenAudio> audio = std::nullopt);

}  // namespace vozelim::frame
