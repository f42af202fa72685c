#include "engines/frame/worker.h"

#include <exception>
#include <thread>

namespace vozelim::frame {
namespace {

// The description of the exception being handled; "" for one that is no std::exception.
std::string current_failure() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

UiEvent fatal_event(std::string error) {
    return FatalEvent{std::move(error)};
}

UiEvent unknown_command_event(const std::string& cmd, std::optional<std::string> request_id) {
    return error_event(std::move(request_id), "Comando inválido: " + cmd);
}

Worker::Worker(std::shared_ptr<UiEventQueue> ui_events, std::unique_ptr<CommandHandler> handler)
    : _ui_events(std::move(ui_events)), _commands(std::make_shared<CommandQueue>()) {
    std::thread(&Worker::_run, _ui_events, _commands, std::move(handler)).detach();
}

void Worker::submit(std::string cmd, Payload payload) {
    _commands->put(WorkerCommand{std::move(cmd), std::move(payload)});
}

void Worker::_run(std::shared_ptr<UiEventQueue> ui_events, std::shared_ptr<CommandQueue> commands,
                  std::unique_ptr<CommandHandler> handler) {
    try {
        if (!handler->start(*ui_events))
            return;
    } catch (...) {
        ui_events->put(fatal_event(current_failure()));
        return;
    }
    for (;;) {
        const WorkerCommand command = commands->pop();
        if (command.cmd == "quit")
            break;
        try {
            handler->handle(command, *ui_events);
        } catch (const ServiceBusy& e) {
            ui_events->put(error_event(payload_request_id(command.payload), e.what(),
                                       FailureKind::ServiceBusy));
        } catch (...) {
            ui_events->put(error_event(payload_request_id(command.payload), current_failure()));
        }
    }
    // "quit" answers nothing, and nobody is left to act on a clean-up that failed: the
    // window is gone by now. Its failure is dropped on purpose.
    try {
        handler->stop();
    } catch (...) {
    }
}

}  // namespace vozelim::frame
