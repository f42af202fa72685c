#pragma once

#include <chrono>
#include <optional>
#include <variant>

#include "engines/ui_event.h"

namespace vozelim::cli {

// Thrown when the user interrupts the run; it ends with `exit_status`.
struct Interrupted {
    int exit_status;
};

// The command line's queue: the workers' events, and the user's interruption among them so
// that a wait for an answer ends.
class CliEvents : public engines::UiEventSink {
  public:
    void put(engines::UiEvent event) override { _queue.put(std::move(event)); }
    void interrupt(int exit_status) { _queue.put(InterruptedItem{exit_status}); }

    // The next event, waiting for it. Throws Interrupted.
    engines::UiEvent pop() { return _checked(_queue.pop()); }
    // The next event if one comes within `timeout`. Throws Interrupted.
    std::optional<engines::UiEvent> pop_for(std::chrono::milliseconds timeout) {
        auto item = _queue.pop_for(timeout);
        if (!item)
            return std::nullopt;
        return _checked(std::move(*item));
    }

  private:
    struct InterruptedItem {
        int exit_status;
    };
    using Item = std::variant<engines::UiEvent, InterruptedItem>;

    static engines::UiEvent _checked(Item item) {
        if (const auto* interrupted = std::get_if<InterruptedItem>(&item))
            throw Interrupted{interrupted->exit_status};
        return std::get<engines::UiEvent>(std::move(item));
    }

    frame::Queue<Item> _queue;
};

// Called by the interrupt watcher. Until the run has made anything that needs cleaning up
// (while it still reads its input, say), the process ends at once with `exit_status`;
// afterwards the run is told through `events` and ends itself.
void deliver_interrupt(int exit_status, CliEvents& events);

// Called by the run before it makes anything that needs cleaning up: from then on an
// interruption reaches it through its events. Never returns when the watcher is already
// ending the process.
void handle_interrupts_in_run();

}  // namespace vozelim::cli
