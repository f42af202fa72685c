#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "cli/console.h"

namespace vozelim::cli {

bool stderr_is_terminal() {
    return isatty(fileno(stderr)) == 1;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void set_binary_mode(std::FILE* /*file*/) {}

void watch_interrupts(std::function<void(int exit_status)> on_interrupt) {
    // Blocked here, the signals are inherited blocked by every later thread, and the one
    // thread below takes them with sigwait: the reaction runs as ordinary code, not in a
    // signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, on_interrupt = std::move(on_interrupt)] {
        int number = 0;
        if (sigwait(&signals, &number) == 0)
            on_interrupt(128 + number);
    }).detach();
}

}  // namespace vozelim::cli
