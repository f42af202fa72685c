#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "engines/ui_event.h"

namespace vozelim::test {

// The next event of `events`, keeping the calling thread's Qt event loop running meanwhile
// (local test servers live on it); nothing when none arrives within `timeout_ms`.
std::optional<engines::UiEvent> next_event(engines::UiEventQueue& events, int timeout_ms = 10000);

// Runs the calling thread's Qt event loop for `ms` milliseconds.
void spin_events(int ms);

// How the next `count` answers went: saved, refused by a busy service, anything else (or
// none within the wait).
struct AnswerTally {
    int saved = 0;
    int busy = 0;
    int other = 0;
};
AnswerTally tally_answers(engines::UiEventQueue& events, int count);

// The event's `error`, for the types that have one.
std::optional<std::string> event_error(const engines::UiEvent& event);

// "{type} id={request id or -}", then " ok" or " refused", " error={error}" and
// " path={temp_path}" where the event has them.
std::string describe(const engines::UiEvent& event);

// The event as an `Event`; when it is of another type (or missing), a failure of the
// calling test and an empty `Event`.
template <typename Event>
Event event_as(const std::optional<engines::UiEvent>& event) {
    if (!event) {
        ADD_FAILURE() << "no event, expected " << Event::kName;
        return Event{};
    }
    if (const auto* typed = std::get_if<Event>(&*event))
        return *typed;
    ADD_FAILURE() << "event " << frame::event_type(*event) << ", expected " << Event::kName;
    return Event{};
}

}  // namespace vozelim::test
