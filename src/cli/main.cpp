#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/allocator.h"
#include "cli/cli_run.h"
#include "cli/console.h"
#include "cli/interrupt.h"
#include "engines/frame/worker_threads.h"

namespace {

// Qt's own diagnostics stay off standard error, which belongs to the program's messages.
void discard_message(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    vozelim::cli::keep_freed_memory_for_reuse();
    qInstallMessageHandler(discard_message);
    vozelim::frame::prepare_qt_for_worker_threads();
    auto events = std::make_shared<vozelim::cli::CliEvents>();
    // First, before any thread exists.
    vozelim::cli::watch_interrupts(
        [events](int exit_status) { vozelim::cli::deliver_interrupt(exit_status, *events); });
    vozelim::cli::Console console;
    console.err_is_terminal = vozelim::cli::stderr_is_terminal();
    const int status =
        vozelim::cli::run_cli(vozelim::cli::command_line_arguments(argc, argv), events, console);
    // The worker threads are detached and may still be busy: ending at once keeps static
    // destructors from running under them.
    std::fflush(nullptr);
    std::_Exit(status);
}
