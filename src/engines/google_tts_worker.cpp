#include "engines/google_tts_worker.h"

namespace vozelim {
namespace {

class Handler : public CommandHandler {
public:
    void handle(const WorkerCommand& command, UiEventQueue& events) override {
        events.put(unknown_command_event(command.cmd, std::nullopt));
    }
};

}  // namespace

GoogleTTSWorker::GoogleTTSWorker(std::shared_ptr<UiEventQueue> ui_events)
    : Worker(std::move(ui_events), std::make_unique<Handler>()) {}

}  // namespace vozelim
