#pragma once

#include <string>
#include <vector>

#include "engines/frame/worker.h"

namespace vozelim::test {

// A worker that only records what the window submits to it.
class FakeWorker : public frame::CommandSink {
  public:
    void submit(std::string cmd, frame::Payload payload = {}) override;

    // The command names, in submission order.
    std::vector<std::string> names() const;

    std::vector<frame::WorkerCommand> commands;
    // When set, every submit is also noted there as "{name}:{cmd}", so that the order
    // across several workers can be checked.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    // Makes the next submit throw, as a broken worker would.
    bool fail_submit = false;
};

}  // namespace vozelim::test
