#pragma once

#include "engines/frame/ui_event.h"

namespace vozelim::cli {

// Called by the interrupt watcher. Until the run has made anything that needs cleaning up
// (while it still reads its input, say), the process ends at once with `exit_status`;
// afterwards the run is told through `events` (an InterruptedEvent) and ends itself.
void deliver_interrupt(int exit_status, frame::UiEventQueue& events);

// Called by the run before it makes anything that needs cleaning up: from then on an
// interruption reaches it as an event. Never returns when the watcher is already ending the
// process.
void handle_interrupts_in_run();

}  // namespace vozelim::cli
