#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>

#include "engines/frame/worker.h"
#include "support/event_wait.h"

namespace vozelim::frame {
namespace {

using ::testing::ElementsAre;

// Echoes "ping" as an event carrying the payload's "n"; "fail" throws with the payload's
// "message"; "silent_fail" throws something that is not a std::exception.
class ScriptHandler : public CommandHandler {
  public:
    explicit ScriptHandler(bool start_fails = false) : _start_fails(start_fails) {}

    bool start(UiEventQueue&) override {
        if (_start_fails)
            throw std::runtime_error("motor ausente");
        return true;
    }

    void handle(const WorkerCommand& command, UiEventQueue& events) override {
        if (command.cmd == "ping") {
            UiEvent event;
            event.type = "pong";
            event.error = payload_text(command.payload, "n");
            events.put(event);
        } else if (command.cmd == "fail") {
            throw std::runtime_error(payload_text(command.payload, "message"));
        } else if (command.cmd == "silent_fail") {
            throw 42;
        } else {
            events.put(unknown_command_event(command.cmd));
        }
    }

  private:
    bool _start_fails;
};

class ScriptWorker : public Worker {
  public:
    explicit ScriptWorker(std::shared_ptr<UiEventQueue> events, bool start_fails = false)
        : Worker(std::move(events), std::make_unique<ScriptHandler>(start_fails)) {}
};

class WorkerFrameTest : public ::testing::Test {
  protected:
    std::shared_ptr<UiEventQueue> events = std::make_shared<UiEventQueue>();

    std::vector<std::string> drain(std::size_t count) {
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < count; ++i) {
            auto event = test::next_event(*events, 5000);
            if (!event)
                break;
            seen.push_back(event->type + ":" + event->request_id.value_or("-") + ":" +
                           event->error.value_or("-"));
        }
        return seen;
    }
};

TEST_F(WorkerFrameTest, HandlesCommandsInSubmissionOrder) {
    ScriptWorker worker(events);
    for (int i = 0; i < 50; ++i)
        worker.submit("ping", {{"n", static_cast<long long>(i)}});
    const auto seen = drain(50);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], "pong:-:" + std::to_string(i));
}

TEST_F(WorkerFrameTest, QuitEndsTheThreadAndNothingBehindItRuns) {
    ScriptWorker worker(events);
    worker.submit("ping", {{"n", 1LL}});
    worker.submit("quit");
    worker.submit("ping", {{"n", 2LL}});
    worker.submit("fail", {{"request_id", std::string("r")}});
    EXPECT_THAT(drain(1), ElementsAre("pong:-:1"));
    test::spin_events(200);
    EXPECT_FALSE(events->try_pop().has_value());
}

TEST_F(WorkerFrameTest, AFailureIsOneErrorEventAndTheNextCommandRuns) {
    ScriptWorker worker(events);
    worker.submit("fail",
                  {{"request_id", std::string("id-1")}, {"message", std::string("disco cheio")}});
    worker.submit("fail", {{"message", std::string("sem id")}});
    worker.submit("silent_fail", {{"request_id", std::string("id-2")}});
    worker.submit("ping", {{"n", 7LL}});
    EXPECT_THAT(drain(4),
                ElementsAre("error:id-1:disco cheio", "error:-:sem id", "error:id-2:", "pong:-:7"));
}

TEST_F(WorkerFrameTest, UnknownCommandsAreNamedInTheError) {
    ScriptWorker worker(events);
    worker.submit("dance", {{"request_id", std::string("id-3")}});
    EXPECT_THAT(drain(1), ElementsAre("error:-:Comando inválido: dance"));
    EXPECT_EQ(unknown_command_event("x", std::string("id")).request_id, "id");
}

TEST_F(WorkerFrameTest, AFailedStartIsFatalAndNoCommandIsTaken) {
    ScriptWorker worker(events, /*start_fails=*/true);
    worker.submit("ping", {{"n", 1LL}});
    EXPECT_THAT(drain(1), ElementsAre("fatal:-:motor ausente"));
    test::spin_events(200);
    EXPECT_FALSE(events->try_pop().has_value());
}

TEST_F(WorkerFrameTest, TheThreadOutlivesItsWorkerObject) {
    {
        ScriptWorker worker(events);
        for (int i = 0; i < 20; ++i)
            worker.submit("ping", {{"n", static_cast<long long>(i)}});
    }
    EXPECT_EQ(drain(20).size(), 20u);
}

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
