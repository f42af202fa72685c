/*
 * Exercises engines::Worker, which runs one or more threads that take submitted commands from one
 * queue, pass each to a CommandHandler, and push the resulting events onto a shared UiEventQueue.
 * Small scripted handlers make each path visible: handling in order, "quit" ending every thread,
 * thrown failures turned into error events, a failed start turned into a fatal event, and threads
 * that keep running after the Worker object is gone. Tests read events through drain or
 * test::next_event with a deadline, and use spin_events followed by try_pop to show that nothing
 * more arrives.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engines/frame/worker.h"
#include "support/event_wait.h"

namespace vozelim::frame {
namespace {

using engines::UiEventQueue;
using engines::UiEventSink;
using ::testing::ElementsAre;

// Echoes "ping" as a "saved" event whose path is the payload's "n"; "fail" throws with the
// payload's "message"; "busy" throws it as a refusal of a busy service; "silent_fail" throws
// something that is not a std::exception.
class ScriptHandler : public engines::CommandHandler {
  public:
    explicit ScriptHandler(bool start_fails = false, bool stop_fails = false)
        : _start_fails(start_fails), _stop_fails(stop_fails) {}

    // A throw from start is the fatal path: the worker reports it as a "fatal" event carrying the
    // exception's message, and then takes no command at all.
    bool start(UiEventSink&) override {
        if (_start_fails)
            throw std::runtime_error("motor ausente");
        return true;
    }

    // Each branch produces one failure form the worker must convert. A std::runtime_error carries
    // only text and is reported with kind Other. KindedFailure also carries ServiceBusy. throw 42
    // is not a std::exception, so its error event has empty text. Unknown commands are answered
    // here by putting unknown_command_event, not by the worker.
    void handle(const WorkerCommand& command, UiEventSink& events) override {
        if (command.cmd == "ping") {
            events.put(saved_event(std::nullopt, payload_text(command.payload, "n")));
        } else if (command.cmd == "fail") {
            throw std::runtime_error(payload_text(command.payload, "message"));
        } else if (command.cmd == "busy") {
            throw KindedFailure(payload_text(command.payload, "message"), FailureKind::ServiceBusy);
        } else if (command.cmd == "silent_fail") {
            throw 42;
        } else {
            events.put(unknown_command_event(command.cmd));
        }
    }

    // stop runs when quit is handled; a throw from it must produce no event at all.
    void stop() override {
        if (_stop_fails)
            throw std::runtime_error("laço não fechou");
    }

  private:
    bool _start_fails;
    bool _stop_fails;
};

class ScriptWorker : public engines::Worker {
  public:
    explicit ScriptWorker(std::shared_ptr<UiEventQueue> events, bool start_fails = false,
                          bool stop_fails = false)
        : Worker(std::move(events), std::make_unique<ScriptHandler>(start_fails, stop_fails)) {}
};

class WorkerFrameTest : public ::testing::Test {
  protected:
    std::shared_ptr<UiEventQueue> events = std::make_shared<UiEventQueue>();

    // Collects up to count events as their describe text, waiting at most 5000 ms for each one. It
    // stops at the first wait that times out, so missing events show up as a short vector rather
    // than a hang.
    std::vector<std::string> drain(std::size_t count) {
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < count; ++i) {
            auto event = test::next_event(*events, 5000);
            if (!event)
                break;
            seen.push_back(test::describe(*event));
        }
        return seen;
    }
};

// With a single thread, 50 pings must come back in submission order. Each payload's "n" is a long
// long, rendered as the path text by payload_text.
TEST_F(WorkerFrameTest, HandlesCommandsInSubmissionOrder) {
    ScriptWorker worker(events);
    for (int i = 0; i < 50; ++i)
        worker.submit("ping", {{"n", static_cast<long long>(i)}});
    const auto seen = drain(50);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], "saved id=- ok path=" + std::to_string(i));
}

// quit is taken from the queue in order like any command: the ping before it runs, and the ping
// and fail after it never do. That is why the queue is still empty after 200 ms of spinning.
TEST_F(WorkerFrameTest, QuitEndsTheThreadAndNothingBehindItRuns) {
    ScriptWorker worker(events);
    worker.submit("ping", {{"n", 1LL}});
    worker.submit("quit");
    worker.submit("ping", {{"n", 2LL}});
    worker.submit("fail", {{"request_id", std::string("r")}});
    EXPECT_THAT(drain(1), ElementsAre("saved id=- ok path=1"));
    test::spin_events(200);
    EXPECT_FALSE(events->try_pop().has_value());
}

TEST_F(WorkerFrameTest, AFailureWhileStoppingProducesNoEvent) {
    ScriptWorker worker(events, /*start_fails=*/false, /*stop_fails=*/true);
    worker.submit("quit");
    test::spin_events(100);
    EXPECT_FALSE(events->try_pop().has_value());
}

// The request_id comes from the payload: "id-1" and "id-2" are echoed, and the failure without one
// shows "-". The non-std exception gives empty error text. The final ping shows the thread
// survived all three throws.
TEST_F(WorkerFrameTest, AFailureIsOneErrorEventAndTheNextCommandRuns) {
    ScriptWorker worker(events);
    worker.submit("fail",
                  {{"request_id", std::string("id-1")}, {"message", std::string("disco cheio")}});
    worker.submit("fail", {{"message", std::string("sem id")}});
    worker.submit("silent_fail", {{"request_id", std::string("id-2")}});
    worker.submit("ping", {{"n", 7LL}});
    EXPECT_THAT(drain(4), ElementsAre("error id=id-1 error=disco cheio", "error id=- error=sem id",
                                      "error id=id-2 error=", "saved id=- ok path=7"));
}

// A KindedFailure keeps its kind, ServiceBusy, in the ErrorEvent. A plain runtime_error, here with
// no "message" field so its text is empty, is reported as Other.
TEST_F(WorkerFrameTest, AFailureOfAKindIsReportedWithIt) {
    ScriptWorker worker(events);
    worker.submit("busy", {{"request_id", std::string("id-4")}, {"message", std::string("429")}});
    worker.submit("fail", {{"request_id", std::string("id-5")}});
    const auto busy = test::event_as<ErrorEvent>(test::next_event(*events, 5000));
    EXPECT_EQ(busy.request_id, "id-4");
    EXPECT_EQ(busy.error, "429");
    EXPECT_EQ(busy.failure, FailureKind::ServiceBusy);
    EXPECT_EQ(test::event_as<ErrorEvent>(test::next_event(*events, 5000)).failure,
              FailureKind::Other);
}

// The worker's event for an unknown command carries no request_id, even though the payload has
// "id-3". The second check shows event_request_id does return one when the event is built with it.
TEST_F(WorkerFrameTest, UnknownCommandsAreNamedInTheError) {
    ScriptWorker worker(events);
    worker.submit("dance", {{"request_id", std::string("id-3")}});
    EXPECT_THAT(drain(1), ElementsAre("error id=- error=Comando inválido: dance"));
    EXPECT_EQ(event_request_id(engines::UiEvent(unknown_command_event("x", std::string("id")))),
              "id");
}

// Because start threw, the ping submitted afterwards is never handled: only the fatal event
// arrives.
TEST_F(WorkerFrameTest, AFailedStartIsFatalAndNoCommandIsTaken) {
    ScriptWorker worker(events, /*start_fails=*/true);
    worker.submit("ping", {{"n", 1LL}});
    EXPECT_THAT(drain(1), ElementsAre("fatal id=- error=motor ausente"));
    test::spin_events(200);
    EXPECT_FALSE(events->try_pop().has_value());
}

// Lets its commands through only once the test opens it, and says when it is gone.
class GateHandler : public engines::CommandHandler {
  public:
    // Both flags are shared_ptrs, so the test can still read them after the worker's thread
    // destroys the handler. The destructor sets gone, which tells the test that the thread has let
    // go of it.
    GateHandler(std::shared_ptr<std::atomic<bool>> open, std::shared_ptr<std::atomic<bool>> gone)
        : _open(std::move(open)), _gone(std::move(gone)) {}
    ~GateHandler() override { *_gone = true; }

    // Polls once a millisecond until the test opens the gate, holding the thread inside a single
    // command.
    void handle(const WorkerCommand&, UiEventSink&) override {
        while (!*_open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

  private:
    std::shared_ptr<std::atomic<bool>> _open;
    std::shared_ptr<std::atomic<bool>> _gone;
};

class GateWorker : public engines::Worker {
  public:
    GateWorker(std::shared_ptr<UiEventQueue> events, std::shared_ptr<std::atomic<bool>> open,
               std::shared_ptr<std::atomic<bool>> gone)
        : Worker(std::move(events),
                 std::make_unique<GateHandler>(std::move(open), std::move(gone))) {}
};

// quit_and_wait returns false when its deadline passes while the thread is still in a command, and
// leaves the thread running. It returns true once the handler has been destroyed, which gone
// confirms.
TEST_F(WorkerFrameTest, QuitAndWaitReturnsOnceTheHandlerIsGoneAndOnlyBoundsAHang) {
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto gone = std::make_shared<std::atomic<bool>>(false);
    GateWorker worker(events, open, gone);
    worker.submit("slow");
    // Still in its command: the wait ends at its deadline, the thread goes on.
    EXPECT_FALSE(worker.quit_and_wait(std::chrono::milliseconds(20)));
    EXPECT_FALSE(*gone);
    *open = true;
    EXPECT_TRUE(worker.quit_and_wait(std::chrono::seconds(60)));
    EXPECT_TRUE(*gone);
}

// Leaving the block destroys the ScriptWorker while its queue still holds pings. All 20 events
// still arrive, so the thread and its handler outlive the Worker object.
TEST_F(WorkerFrameTest, TheThreadOutlivesItsWorkerObject) {
    {
        ScriptWorker worker(events);
        for (int i = 0; i < 20; ++i)
            worker.submit("ping", {{"n", static_cast<long long>(i)}});
    }
    EXPECT_EQ(drain(20).size(), 20u);
}

// Meets the others: answers "together" once `expected` handlers are inside at the same time,
// "alone" when they never are.
class MeetingHandler : public engines::CommandHandler {
  public:
    // Shared by every handler of one worker. inside counts the "meet" commands that have entered
    // and is guarded by mutex; changed wakes the waiters on each entry.
    struct Room {
        std::mutex mutex;
        std::condition_variable changed;
        int inside = 0;
    };
    MeetingHandler(std::shared_ptr<Room> room, int expected)
        : _room(std::move(room)), _expected(expected) {}

    // Each "meet" enters the room, notifies the others, and waits up to 5 s for inside to reach
    // expected. With 3 handlers, all three report "together" only if three commands ran at the
    // same time on different threads. Any other command echoes its own name as the path.
    void handle(const WorkerCommand& command, UiEventSink& events) override {
        if (command.cmd != "meet") {
            events.put(saved_event(std::nullopt, command.cmd));
            return;
        }
        std::unique_lock<std::mutex> lock(_room->mutex);
        ++_room->inside;
        _room->changed.notify_all();
        const bool met = _room->changed.wait_for(lock, std::chrono::seconds(5),
                                                 [&] { return _room->inside >= _expected; });
        events.put(saved_event(std::nullopt, met ? "together" : "alone"));
    }

  private:
    std::shared_ptr<Room> _room;
    int _expected;
};

class MeetingWorker : public engines::Worker {
  public:
    MeetingWorker(std::shared_ptr<UiEventQueue> events, int threads)
        : Worker(std::move(events), handlers(threads)) {}

  private:
    // All handlers share one Room. Giving Worker a vector of handlers gives one thread per
    // handler, which is why threads() reports 3.
    static std::vector<std::unique_ptr<engines::CommandHandler>> handlers(int threads) {
        auto room = std::make_shared<MeetingHandler::Room>();
        std::vector<std::unique_ptr<engines::CommandHandler>> made;
        for (int i = 0; i < threads; ++i)
            made.push_back(std::make_unique<MeetingHandler>(room, threads));
        return made;
    }
};

// A single quit stops all three threads: the "after" command is never handled, so no event
// follows.
TEST_F(WorkerFrameTest, SeveralThreadsTakeCommandsFromOneQueueAndQuitEndsThemAll) {
    MeetingWorker worker(events, 3);
    EXPECT_EQ(worker.threads(), 3u);
    for (int i = 0; i < 3; ++i)
        worker.submit("meet");
    EXPECT_THAT(drain(3), ElementsAre("saved id=- ok path=together", "saved id=- ok path=together",
                                      "saved id=- ok path=together"));
    worker.submit("quit");
    worker.submit("after");
    test::spin_events(200);
    EXPECT_FALSE(events->try_pop().has_value());
}

// payload_text renders every kind as text and an absent key as "". payload_whole_number accepts
// only the integer alternative. payload_number accepts integers widened to double and reals, but
// refuses a bool. payload_request_id is nullopt when the key is missing.
TEST(PayloadTest, FieldsKeepTheirKindAndText) {
    const Payload payload = {
        {"text", std::string("olá")}, {"rate", 180LL}, {"volume", 0.5}, {"flag", true}};
    EXPECT_EQ(payload_text(payload, "text"), "olá");
    EXPECT_EQ(payload_text(payload, "rate"), "180");
    EXPECT_EQ(payload_text(payload, "volume"), "0.5");
    EXPECT_EQ(payload_text(payload, "flag"), "true");
    EXPECT_EQ(payload_text(payload, "absent"), "");
    EXPECT_EQ(payload_whole_number(payload, "rate"), 180);
    EXPECT_EQ(payload_whole_number(payload, "volume"), std::nullopt);
    EXPECT_EQ(payload_whole_number(payload, "text"), std::nullopt);
    EXPECT_EQ(payload_number(payload, "rate"), 180.0);
    EXPECT_EQ(payload_number(payload, "volume"), 0.5);
    EXPECT_EQ(payload_number(payload, "flag"), std::nullopt);
    EXPECT_EQ(payload_request_id(payload), std::nullopt);
    EXPECT_EQ(payload_request_id({{"request_id", std::string("abc")}}), "abc");
}

}  // namespace
}  // namespace vozelim::frame
