#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engines/frame/ui_event.h"

namespace vozelim::cli {

struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool err_is_terminal = false;
};

// Runs the command line `args` (without the program's name) to its exit status: 0 success,
// 1 a synthesis or file failure, 2 a usage error, 128 + signal when interrupted. Workers
// answer on `events`, where an interruption arrives too. Needs a QCoreApplication.
int run_cli(const std::vector<std::string>& args, std::shared_ptr<frame::UiEventQueue> events,
            const Console& console);

// Called by the interrupt watcher. Until the run has made anything that needs cleaning up
// (while it still reads its input, say), the process ends at once with `exit_status`;
// afterwards the run is told through `events` (an InterruptedEvent) and ends itself.
void deliver_interrupt(int exit_status, frame::UiEventQueue& events);

}  // namespace vozelim::cli
