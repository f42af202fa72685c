#include "support/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace vozelim::test {

std::optional<frame::UiEvent> next_event(frame::UiEventQueue& events, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (auto event = events.try_pop())
            return event;
        if (clock.elapsed() >= timeout_ms)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void spin_events(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vozelim::test
