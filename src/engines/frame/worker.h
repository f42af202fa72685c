#pragma once

#include <memory>
#include <string>

#include "engines/frame/ui_event.h"
#include "engines/frame/worker_command.h"

namespace vozelim::frame {

using CommandQueue = Queue<WorkerCommand>;

// Where the window sends a worker its commands; fakes implement it in tests.
class CommandSink {
  public:
    virtual ~CommandSink() = default;
    // Appends one command and returns at once.
    virtual void submit(std::string cmd, Payload payload = {}) = 0;
};

// What a worker does with its commands. It lives on the worker thread: created by the
// worker's constructor, then handed to the thread, which alone uses and destroys it.
class CommandHandler {
  public:
    virtual ~CommandHandler() = default;
    // Runs once on the worker thread before the first command. An exception here is a
    // failed start: one "fatal" event with its description, and the thread ends without
    // taking any command. Returning false ends the thread silently.
    virtual bool start(UiEventQueue& /*events*/) { return true; }
    // Handles one command other than "quit". An exception becomes one "error" event with
    // the payload's request id and the exception's description.
    virtual void handle(const WorkerCommand& command, UiEventQueue& events) = 0;
    // Runs on the worker thread after "quit", before the thread ends. An exception here is
    // dropped: "quit" produces no event.
    virtual void stop() {}
};

// The frame the three workers share: a detached background thread that takes commands
// from its own queue, one at a time, until "quit".
//
// The thread co-owns both queues and owns the handler, so the process may end, or the
// worker object go away, while a command is still running.
class Worker : public CommandSink {
  public:
    void submit(std::string cmd, Payload payload = {}) override;

  protected:
    Worker(std::shared_ptr<UiEventQueue> ui_events, std::unique_ptr<CommandHandler> handler);

  private:
    static void _run(std::shared_ptr<UiEventQueue> ui_events,
                     std::shared_ptr<CommandQueue> commands,
                     std::unique_ptr<CommandHandler> handler);

    std::shared_ptr<UiEventQueue> _ui_events;
    std::shared_ptr<CommandQueue> _commands;
};

// {type "fatal", error}.
UiEvent fatal_event(std::string error);

// {type "error", error "Comando inválido: {cmd}"}, with the request id when given.
UiEvent unknown_command_event(const std::string& cmd,
                              std::optional<std::string> request_id = std::nullopt);

}  // namespace vozelim::frame
