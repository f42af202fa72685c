#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vozelim::test {

// What a finished program left behind.
struct ProcessResult {
    // The exit status; minus the signal's number when a signal ended it; kTimedOut when it
    // had to be killed.
    int exit_status = 0;
    std::string out;
    std::string err;
};

inline constexpr int kTimedOut = -1000;

struct ProcessLaunch {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // "NAME=value" entries: the program's whole environment.
    std::vector<std::string> environment;
    std::string working_directory;  // empty: the test's own
    std::string input;              // written to its standard input, which is then closed
    // Standard error is a terminal (a pseudo-terminal the runner reads) instead of a pipe.
    // Not on Windows.
    bool error_to_terminal = false;
};

// The test's own environment, to start from.
std::vector<std::string> current_environment();
// `environment` with NAME set to `value` (replacing any earlier value), or without NAME.
std::vector<std::string> with_variable(std::vector<std::string> environment,
                                       const std::string& name, const std::string& value);
std::vector<std::string> without_variable(std::vector<std::string> environment,
                                          const std::string& name);

// A program started directly by the operating system (posix_spawn, CreateProcessW): no Qt
// process object, whose helper threads would blind ThreadSanitizer. Its output is collected
// while the test waits; `idle` runs every few milliseconds meanwhile, so that servers on the
// test's own Qt event loop keep answering.
class ChildProcess {
  public:
    explicit ChildProcess(const ProcessLaunch& launch);
    ~ChildProcess();  // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Collects output until standard error holds `text`, the program ends or `timeout_ms`
    // passes; whether the text arrived.
    bool wait_for_error_output(const std::string& text, int timeout_ms,
                               const std::function<void()>& idle = {});
    // As a Ctrl-C would (SIGINT; on Windows a Ctrl-Break to the program's group).
    void interrupt();
    // As a termination request would (SIGTERM; on Windows the same as interrupt()).
    void terminate();
    // Waits for the end (killing the program after `timeout_ms`).
    ProcessResult finish(int timeout_ms, const std::function<void()>& idle = {});

    struct Impl;

  private:
    std::unique_ptr<Impl> _impl;
};

// Starts the program and waits for its end.
ProcessResult run_process(const ProcessLaunch& launch, int timeout_ms = 60000,
                          const std::function<void()>& idle = {});

}  // namespace vozelim::test
