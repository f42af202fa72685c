#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engines/frame/events.h"
#include "engines/frame/queue.h"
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
// `Event` is the variant of every event the front end takes (with FatalEvent and
// ErrorEvent among them).
template <typename Event>
class CommandHandler {
  public:
    virtual ~CommandHandler() = default;
    // Runs once on the worker thread before the first command. An exception here is a
    // failed start: one "fatal" event with its description, and the thread ends without
    // taking any command. Returning false ends the thread silently.
    virtual bool start(Sink<Event>& /*events*/) { return true; }
    // Handles one command other than "quit". An exception becomes one "error" event with
    // the payload's request id and the exception's description (and its kind, for a
    // KindedFailure).
    virtual void handle(const WorkerCommand& command, Sink<Event>& events) = 0;
    // Runs on the worker thread after "quit", before the thread ends. An exception here is
    // dropped: "quit" produces no event.
    virtual void stop() {}
};

// The description of the exception being handled; "" for one that is no std::exception.
std::string current_failure();

// {type "fatal", error}.
FatalEvent fatal_event(std::string error);

// {type "error", error "Comando inválido: {cmd}"}, with the request id when given.
ErrorEvent unknown_command_event(const std::string& cmd,
                                 std::optional<std::string> request_id = std::nullopt);

// Counts the threads that have ended; waited for by others.
class EndLatch {
  public:
    void count_one() {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            ++_ended;
        }
        _changed.notify_all();
    }
    // Whether `threads` have ended within `deadline`.
    bool wait_for(std::size_t threads, std::chrono::milliseconds deadline) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, deadline, [&] { return _ended >= threads; });
    }

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::size_t _ended = 0;
};

// The frame every worker shares: a background thread that takes commands from
// its own queue, one at a time, until "quit". An online worker may run several such threads
// on the one queue, each with a handler (a connection) of its own: a command goes to
// whichever thread is free first, and "quit" ends them all.
//
// The threads co-own both queues and own their handlers, so the process may end, or the
// worker object go away (the threads are then detached), while a command is still running.
template <typename Event>
class Worker : public CommandSink {
  public:
    ~Worker() override {
        for (auto& thread : _running)
            if (thread.joinable())
                thread.detach();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Sends "quit" and waits, at most `deadline`, until every thread has ended, with every
    // Qt object it made and its thread's own storage: for whoever must not outlive them (a
    // test, whose process then runs Qt's exit handlers). Says whether they ended in time.
    bool quit_and_wait(std::chrono::milliseconds deadline) {
        submit("quit");
        if (!_ended->wait_for(_threads, deadline))
            return false;
        for (auto& thread : _running)
            if (thread.joinable())
                thread.join();  // its handler is gone: only the thread's own exit is left
        return true;
    }

    void submit(std::string cmd, Payload payload = {}) override {
        // Each thread takes one "quit" and ends.
        const std::size_t copies = cmd == "quit" ? _threads : 1;
        for (std::size_t i = 1; i < copies; ++i)
            _commands->put(WorkerCommand{cmd, payload});
        _commands->put(WorkerCommand{std::move(cmd), std::move(payload)});
    }

    // How many threads take the commands.
    std::size_t threads() const { return _threads; }

  protected:
    Worker(std::shared_ptr<Sink<Event>> ui_events, std::unique_ptr<CommandHandler<Event>> handler)
        : Worker(std::move(ui_events), one(std::move(handler))) {}
    // `count` handlers (at least one), each made from its own copy of `settings`.
    template <typename Handler, typename Settings>
    static std::vector<std::unique_ptr<CommandHandler<Event>>> handlers_of(const Settings& settings,
                                                                           std::size_t count) {
        std::vector<std::unique_ptr<CommandHandler<Event>>> handlers;
        for (std::size_t i = 0; i == 0 || i < count; ++i)
            handlers.push_back(std::make_unique<Handler>(settings));
        return handlers;
    }

    // One thread per handler (at least one).
    Worker(std::shared_ptr<Sink<Event>> ui_events,
           std::vector<std::unique_ptr<CommandHandler<Event>>> handlers)
        : _commands(std::make_shared<CommandQueue>()),
          _threads(handlers.size()),
          _ended(std::make_shared<EndLatch>()) {
        for (auto& handler : handlers)
            _running.emplace_back(&Worker::_run, ui_events, _commands, std::move(handler), _ended);
    }

  private:
    static std::vector<std::unique_ptr<CommandHandler<Event>>> one(
        std::unique_ptr<CommandHandler<Event>> handler) {
        std::vector<std::unique_ptr<CommandHandler<Event>>> handlers;
        handlers.push_back(std::move(handler));
        return handlers;
    }

    static void _run(std::shared_ptr<Sink<Event>> ui_events, std::shared_ptr<CommandQueue> commands,
                     std::unique_ptr<CommandHandler<Event>> owned_handler,
                     std::shared_ptr<EndLatch> ended) {
        // Counted once the handler is gone, whichever way the thread ends.
        struct CountsEnd {
            std::shared_ptr<EndLatch> latch;
            ~CountsEnd() { latch->count_one(); }
        } counts_end{std::move(ended)};
        const std::unique_ptr<CommandHandler<Event>> handler = std::move(owned_handler);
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
            } catch (const KindedFailure& e) {
                ui_events->put(
                    error_event(payload_request_id(command.payload), e.what(), e.kind()));
            } catch (...) {
                ui_events->put(error_event(payload_request_id(command.payload), current_failure()));
            }
        }
        try {
            handler->stop();
        } catch (...) {
            // "quit" answers nothing, and nobody is left to act on a clean-up that failed:
            // the window is gone by now. Its failure is dropped on purpose.
        }
    }

    std::shared_ptr<CommandQueue> _commands;
    std::size_t _threads = 1;
    std::shared_ptr<EndLatch> _ended;
    std::vector<std::thread> _running;
};

}  // namespace vozelim::frame
