#include "cli/interrupt.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vozelim::cli {
namespace {

// 0 while the run makes nothing that needs cleaning, 1 once it listens for interruptions,
// 2 once an early interruption is ending the process.
std::atomic<int> g_interrupt_state{0};

}  // namespace

void deliver_interrupt(int exit_status, CliEvents& events) {
    int expected = 0;
    if (g_interrupt_state.compare_exchange_strong(expected, 2)) {
        std::fflush(nullptr);
        std::_Exit(exit_status);
    }
    events.interrupt(exit_status);
}

void handle_interrupts_in_run() {
    int expected = 0;
    if (!g_interrupt_state.compare_exchange_strong(expected, 1)) {
        // The watcher is ending the process.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace vozelim::cli
