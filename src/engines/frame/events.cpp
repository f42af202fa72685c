/*
 * Builds the error and saved events, moving each argument into the event it returns.
 */
#include "engines/frame/events.h"

#include <utility>

namespace vozelim::frame {

ErrorEvent error_event(std::optional<std::string> request_id, std::string error,
                       FailureKind failure) {
    return ErrorEvent{std::move(request_id), std::move(error), failure};
}

SavedEvent saved_event(std::optional<std::string> request_id, std::string temp_path,
                       std::optional<SpokenAudio> audio) {
    SavedEvent event;
    event.request_id = std::move(request_id);
    // SavedEvent defaults ok to false, so a success must set it here; error is left empty.
    event.ok = true;
    event.temp_path = std::move(temp_path);
    event.audio = std::move(audio);
    return event;
}

}  // namespace vozelim::frame
