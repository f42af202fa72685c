#pragma once

#include <optional>

#include "engines/frame/ui_event.h"

namespace vozelim::test {

// The next event of `events`, keeping the calling thread's Qt event loop running meanwhile
// (local test servers live on it); nothing when none arrives within `timeout_ms`.
std::optional<frame::UiEvent> next_event(frame::UiEventQueue& events, int timeout_ms = 10000);

// Runs the calling thread's Qt event loop for `ms` milliseconds.
void spin_events(int ms);

}  // namespace vozelim::test
