/*
 * Waits on a UiEventQueue from the test thread while keeping that thread's Qt event loop turning,
 * and turns events into tallies and text. next_event polls the queue, then runs up to 5 ms of Qt
 * events and sleeps 1 ms; spin_events keeps the same rhythm for a fixed time, and tally_answers
 * repeats next_event.
 */
#include "support/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <type_traits>

namespace vozelim::test {

std::optional<engines::UiEvent> next_event(engines::UiEventQueue& events, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The queue is checked before the clock, so an event already queued returns even with a
        // timeout of 0.
        if (auto event = events.try_pop())
            return event;
        if (clock.elapsed() >= timeout_ms)
            return std::nullopt;
        // Servers living on this thread answer only while this runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

AnswerTally tally_answers(engines::UiEventQueue& events, int count) {
    AnswerTally tally;
    for (int i = 0; i < count; ++i) {
        const auto event = next_event(events);
        // Uses next_event's 10 s default; a missing event falls through to other.
        const auto* error = event ? std::get_if<frame::ErrorEvent>(&*event) : nullptr;
        // Only an ErrorEvent whose failure is ServiceBusy counts as busy.
        if (event && std::holds_alternative<frame::SavedEvent>(*event))
            ++tally.saved;
        else if (error && error->failure == frame::FailureKind::ServiceBusy)
            ++tally.busy;
        else
            ++tally.other;
    }
    return tally;
}

namespace {

// The event types with ok and temp_path members, which describe prints.
template <typename Event>
constexpr bool kHasFile =
    std::is_same_v<Event, frame::SavedEvent> || std::is_same_v<Event, google::GooglePreviewEvent>;

}  // namespace

std::optional<std::string> event_error(const engines::UiEvent& event) {
    return std::visit(
        [](const auto& typed) -> std::optional<std::string> {
            using Event = std::decay_t<decltype(typed)>;
            // Only these four types report error; every other type gives nothing.
            if constexpr (std::is_same_v<Event, frame::FatalEvent> ||
                          std::is_same_v<Event, frame::SavedEvent> ||
                          std::is_same_v<Event, google::GoogleErrorEvent> ||
                          std::is_same_v<Event, frame::ErrorEvent>)
                return typed.error;
            else
                return std::nullopt;
        },
        event);
}

std::string describe(const engines::UiEvent& event) {
    std::string text = std::string(frame::event_type(event)) +
                       " id=" + frame::event_request_id(event).value_or("-");
    std::visit(
        [&text, &event](const auto& typed) {
            using Event = std::decay_t<decltype(typed)>;
            // A refused SavedEvent with an error reads like "... id=7 refused error=busy
            // path=/tmp/a.mp3".
            if constexpr (kHasFile<Event>)
                text += typed.ok ? " ok" : " refused";
            if (const auto error = event_error(event))
                text += " error=" + *error;
            if constexpr (kHasFile<Event>) {
                if (!typed.temp_path.empty())
                    text += " path=" + typed.temp_path;
            }
        },
        event);
    return text;
}

void spin_events(int ms) {
    QElapsedTimer clock;
    clock.start();
    // Runs the full span even when nothing is pending.
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vozelim::test
