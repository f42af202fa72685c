/*
 * Environment helpers and a one-call launcher built on ChildProcess; the platform files supply
 * current_environment and the process itself. Variables are matched by the exact "NAME=" prefix,
 * so removing PATH keeps PATHEXT.
 */
#include "support/child_process.h"

namespace vozelim::test {

std::vector<std::string> without_variable(std::vector<std::string> environment,
                                          const std::string& name) {
    const std::string prefix = name + "=";
    std::vector<std::string> kept;
    for (auto& entry : environment) {
        // Entries shorter than the prefix compare unequal too, so they are kept.
        if (entry.compare(0, prefix.size(), prefix) != 0)
            kept.push_back(std::move(entry));
    }
    return kept;
}

std::vector<std::string> with_variable(std::vector<std::string> environment,
                                       const std::string& name, const std::string& value) {
    // Removing first leaves exactly one entry for NAME, appended at the end.
    environment = without_variable(std::move(environment), name);
    environment.push_back(name + "=" + value);
    return environment;
}

ProcessResult run_process(const ProcessLaunch& launch, int timeout_ms,
                          const std::function<void()>& idle) {
    // finish kills the program once timeout_ms passes and reports kTimedOut; the destructor then
    // finds it already reaped.
    ChildProcess child(launch);
    return child.finish(timeout_ms, idle);
}

}  // namespace vozelim::test
