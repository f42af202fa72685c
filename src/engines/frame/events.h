#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "common/spoken_audio.h"

namespace vozelim::frame {

// What kind of failure an "error" event reports, where a front end acts on it.
enum class FailureKind {
    Other,
    // The service refused the request for now (too many requests: HTTP 429 or 503, or a
    // connection closed before any audio): the same request may be sent again after a pause.
    ServiceBusy,
    // The service cannot be reached (its name, the connection, TLS): every request would
    // fail the same way until the network is mended.
    Unreachable,
    // The service refuses this client (the key, the access token, the address asked for):
    // every request would be refused alike.
    AccessRefused,
};

// A failure that a handler throws to have its "error" event say what kind it is; what() is
// the description.
class KindedFailure : public std::runtime_error {
  public:
    KindedFailure(const std::string& what, FailureKind kind)
        : std::runtime_error(what), _kind(kind) {}
    FailureKind kind() const { return _kind; }

  private:
    FailureKind _kind;
};

// The messages every worker may send a front end, one struct per event type; kName is the
// type's name as logs and tests spell it. Each provider adds its own (its voice list, say)
// in its folder. The workers always fill in `error` where an event has one; a front end
// still shows a text of its own for an event without it.

// The worker failed to start; it has stopped.
struct FatalEvent {
    static constexpr const char* kName = "fatal";
    std::string error;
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

// A command failed or was refused.
struct ErrorEvent {
    static constexpr const char* kName = "error";
    std::optional<std::string> request_id;
    std::optional<std::string> error;
    FailureKind failure = FailureKind::Other;
};

// The events that answer a preview or a save (or report a failed command): those that carry
// a request id.
template <typename Event, typename = void>
inline constexpr bool kAnswersRequest = false;
template <typename Event>
inline constexpr bool kAnswersRequest<Event, std::void_t<decltype(Event::request_id)>> = true;

// The events that bring a provider's voice list.
template <typename Event, typename = void>
inline constexpr bool kIsVoiceList = false;
template <typename Event>
inline constexpr bool kIsVoiceList<Event, std::void_t<decltype(Event::voices)>> = true;

// The event's type name ("saved", "error", ...), of any variant of events.
template <typename... Events>
const char* event_type(const std::variant<Events...>& event) {
    return std::visit([](const auto& typed) { return std::decay_t<decltype(typed)>::kName; },
                      event);
}

// The request an event answers; nothing for the types that answer none, and when the
// command had no request id.
template <typename... Events>
std::optional<std::string> event_request_id(const std::variant<Events...>& event) {
    return std::visit(
        [](const auto& typed) -> std::optional<std::string> {
            if constexpr (kAnswersRequest<std::decay_t<decltype(typed)>>)
                return typed.request_id;
            else
                return std::nullopt;
        },
        event);
}

// {type "error", request_id, error, failure}.
ErrorEvent error_event(std::optional<std::string> request_id, std::string error,
                       FailureKind failure = FailureKind::Other);

// {type "saved", request_id, ok true, temp_path}: the file a request asked for is written,
// or its speech is handed over in `audio`.
SavedEvent saved_event(std::optional<std::string> request_id, std::string temp_path,
                       std::optional<SpokenAudio> audio = std::nullopt);

}  // namespace vozelim::frame
