/*
 * Gives the Edge worker a handler that refuses every command it is handed as unknown.
 */
#include "engines/edge_tts_worker.h"

namespace vozelim {
namespace {

class Handler : public CommandHandler {
public:
    void handle(const WorkerCommand& command, UiEventQueue& events) override {
        // Carries the payload's request id over, so the refusal can be matched to its request.
        events.put(unknown_command_event(command.cmd, payload_request_id(command.payload)));
    }
};

}  // namespace

EdgeTTSWorker::EdgeTTSWorker(std::shared_ptr<UiEventQueue> ui_events)
    : Worker(std::move(ui_events), std::make_unique<Handler>()) {}

}  // namespace vozelim
