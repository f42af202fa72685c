#include "cli/interrupt.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vozelim::cli {
namespace {

// 0 while the run makes nothing that needs cleaning, 1 once it listens for interruptions,
// 2 once an early interruption is ending the process.
std::atomic<int> g_interrupt_state{0};

// Blocks the calling thread for good: the watcher is ending the process, and nothing ever
// wakes it but a spurious wake-up, after which it waits again.
[[noreturn]] void wait_for_the_end() {
    // Never destroyed: they are in use when the process ends.
    static auto* mutex = new std::mutex;
    static auto* never = new std::condition_variable;
    std::unique_lock<std::mutex> lock(*mutex);
    for (;;)
        never->wait(lock);
}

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
        wait_for_the_end();
    }
}

}  // namespace vozelim::cli
