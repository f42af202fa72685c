#include "support/fake_worker.h"

#include <stdexcept>

namespace vozelim::test {

// Records each submitted command and, when a journal is set, notes it there too for cross-worker
// ordering.
void FakeWorker::submit(std::string cmd, frame::Payload payload) {
    // Throws before anything is recorded, so a failed submit leaves no trace.
    if (fail_submit)
        throw std::runtime_error("submit failed");
    if (journal)
        journal->push_back(name + ":" + cmd);
    commands.push_back(frame::WorkerCommand{std::move(cmd), std::move(payload)});
}

std::vector<std::string> FakeWorker::names() const {
    std::vector<std::string> result;
    for (const auto& command : commands)
        result.push_back(command.cmd);
    return result;
}

}  // namespace vozelim::test
