#include "engines/frame/worker.h"

#include <exception>
#include <thread>

namespace vozelim::frame {

UiEvent error_event(std::optional<std::string> request_id, std::string error, FailureKind failure) {
    UiEvent event;
    event.type = "error";
    event.request_id = std::move(request_id);
    event.error = std::move(error);
    event.failure = failure;
    return event;
}

UiEvent fatal_event(std::string error) {
    UiEvent event;
    event.type = "fatal";
    event.error = std::move(error);
    return event;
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
    } catch (const std::exception& e) {
        ui_events->put(fatal_event(e.what()));
        return;
    } catch (...) {
        ui_events->put(fatal_event(""));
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
        } catch (const std::exception& e) {
            ui_events->put(error_event(payload_request_id(command.payload), e.what()));
        } catch (...) {
            ui_events->put(error_event(payload_request_id(command.payload), ""));
        }
    }
    try {
        handler->stop();
    } catch (...) {
        // Clean-up failures at the end of a worker are of no interest to anyone.
    }
}

}  // namespace vozelim::frame
