/*
 * Implements the UiEvent helpers: each visit dispatches on the variant's current alternative,
 * reading its kName or, for the types listed in kAnswersRequest, its request id; the two builders
 * fill in an event and return it as a UiEvent.
 */
#include "engines/frame/ui_event.h"

#include <utility>

namespace vozelim::frame {

const char* event_type(const UiEvent& event) {
    return std::visit([](const auto& typed) { return std::decay_t<decltype(typed)>::kName; },
                      event);
}

std::optional<std::string> event_request_id(const UiEvent& event) {
    return std::visit(
        [](const auto& typed) -> std::optional<std::string> {
            // if constexpr keeps request_id from being named on the types that lack it, such as
            // FatalEvent.
            if constexpr (kAnswersRequest<std::decay_t<decltype(typed)>>)
                return typed.request_id;
            else
                return std::nullopt;
        },
        event);
}

UiEvent error_event(std::optional<std::string> request_id, std::string error, FailureKind failure) {
    return ErrorEvent{std::move(request_id), std::move(error), failure};
}

UiEvent saved_event(std::optional<std::string> request_id, std::string temp_path,
                    std::optional<SpokenAudio> audio) {
    SavedEvent event;
    event.request_id = std::move(request_id);
    event.ok = true;
    event.temp_path = std::move(temp_path);
    event.audio = std::move(audio);
    return event;
}

}  // namespace vozelim::frame
