// The batch pipeline with a fake worker answered in the test.

#include <gmock/gmock.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "cli/batch_pipeline.h"
#include "support/fake_worker.h"
#include "support/temp_dir_env.h"
#include "support/wav_builder.h"

namespace vozelim::cli {
namespace {

using test::FakeWorker;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

void write_source(const std::string& path) {
    test::Bytes data;
    for (int i = 0; i < 400; ++i)
        test::append_le(data, static_cast<std::uint16_t>((i % 40) * 300 - 6000), 2);
    const test::Bytes bytes = test::pcm_wav(1, 2, 16000, data);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct Done {
    int index;
    int number;
    bool failed;
    std::string reason;
};

bool operator==(const Done& a, const Done& b) {
    return a.index == b.index && a.number == b.number && a.failed == b.failed &&
           a.reason == b.reason;
}

std::ostream& operator<<(std::ostream& os, const Done& d) {
    return os << "{" << d.index << ", line " << d.number << ", " << (d.failed ? "failed" : "ok")
              << ", \"" << d.reason << "\"}";
}

// Plays the worker: answers the commands in order, writing the audio or failing the texts
// named in `refuse` ("saved", ok false) and `fail` ("error").
class BatchPipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid() && out.isValid());
        temp_env = std::make_unique<test::TempDirEnv>(tmp.path());
        choices.voice_id = "a-voz";
    }

    engines::UiEvent next_event() {
        const std::size_t outstanding = worker.commands.size() - answered;
        max_outstanding = std::max(max_outstanding, outstanding);
        outstanding_seen.push_back(outstanding);
        if (!extra.empty()) {
            engines::UiEvent event = extra.front();
            extra.erase(extra.begin());
            return event;
        }
        if (answered == worker.commands.size())
            throw std::logic_error("waited with nothing sent");
        ++answers;
        const frame::Payload& payload = worker.commands[answered++].payload;
        const std::string text = frame::payload_text(payload, "text");
        const std::string request_id = frame::payload_text(payload, "request_id");
        if (busy[text] > 0) {
            --busy[text];
            return frame::error_event(request_id, "ocupado: " + text,
                                      frame::FailureKind::ServiceBusy);
        }
        if (fail.count(text))
            return frame::error_event(request_id, "falhou: " + text);
        if (refuse.count(text)) {
            frame::SavedEvent refused;
            refused.request_id = request_id;
            refused.error = "recusado: " + text;
            return refused;
        }
        const std::string temp = frame::payload_text(payload, "temp_path");
        write_source(temp);
        return frame::saved_event(request_id, temp);
    }

    BatchItem item(int number, const std::string& text) const {
        const std::string dest =
            QDir(out.path()).filePath(QString::fromStdString(text) + ".wav").toStdString();
        return BatchItem{number, text, text, {SaveTarget{dest, 8000, {}}}, std::nullopt};
    }

    BatchSummary run(std::vector<BatchItem> items, std::size_t ahead = 3) {
        BatchPipeline pipeline(
            worker, requests, [this] { return next_event(); }, choices, ahead);
        if (retrying) {
            BatchRetries retries;
            retries.delays = {std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                              std::chrono::milliseconds(4000)};
            // No real wait: what is outstanding during a pause is what the pause sees.
            retries.pause = [this](std::chrono::milliseconds delay) {
                pauses.push_back({delay.count(), worker.commands.size() - answered});
                reported_at_pauses.push_back(done.size());
            };
            retries.on_wait = [this](const BatchItem& waiting, int retry, std::chrono::milliseconds,
                                     const std::string& refusal) {
                waits.push_back(waiting.text + " " + std::to_string(retry) + " " + refusal);
            };
            pipeline.set_retries(std::move(retries));
        }
        pipeline.set_retry_failures(retry_failures);
        pipeline.set_stop_check(stop_check);
        pipeline.set_on_group([this] { groups_in_place = done.size(); });
        return pipeline.run(
            items.size(), [&](std::size_t i) { return items.at(i); },
            [&](int index, const BatchItem& done_item, const BatchResult& result) {
                if (on_report)
                    on_report(index);
                done.push_back({index, done_item.number, result.failed, result.reason});
                written.insert(written.end(), result.written.begin(), result.written.end());
            });
    }

    std::vector<std::string> voices_sent() const {
        std::vector<std::string> voices;
        for (const auto& command : worker.commands)
            voices.push_back(frame::payload_text(command.payload, "voice_id"));
        return voices;
    }

    QTemporaryDir tmp;
    QTemporaryDir out;
    std::unique_ptr<test::TempDirEnv> temp_env;
    FakeWorker worker;
    PendingRequests requests;
    SynthesisChoices choices;
    std::set<std::string> fail;
    std::set<std::string> refuse;
    std::map<std::string, int> busy;  // how many times a text is refused as by a busy service
    bool retrying = true;
    std::vector<std::pair<long long, std::size_t>> pauses;  // {ms, requests outstanding}
    std::vector<std::size_t> reported_at_pauses;            // items reported by then
    std::vector<std::string> waits;
    std::vector<engines::UiEvent> extra;  // handed out before the worker's next answer
    std::size_t answered = 0;
    std::atomic<std::size_t> answers{0};  // read by reports, which come on another thread
    std::function<void(int index)> on_report;
    std::size_t max_outstanding = 0;
    std::vector<std::size_t> outstanding_seen;  // at each wait for an answer
    bool retry_failures = false;
    BatchPipeline::StopCheck stop_check;
    std::atomic<std::size_t> groups_in_place{0};  // items reported when the last group ended
    std::vector<Done> done;
    std::vector<std::string> written;
};

TEST_F(BatchPipelineTest, ReportsEveryItemInOrderWithItsReason) {
    fail = {"dois"};
    refuse = {"quatro"};
    BatchItem refused = item(3, "tres");
    refused.refusal = "caminho fora da pasta do lote";
    const auto summary =
        run({item(1, "um"), item(2, "dois"), refused, item(4, "quatro"), item(5, "cinco")});
    EXPECT_EQ(summary.total, 5);
    EXPECT_EQ(summary.failed, 3);
    EXPECT_EQ(summary.made(), 2);
    EXPECT_THAT(done, ElementsAre(Done{1, 1, false, ""}, Done{2, 2, true, "falhou: dois"},
                                  Done{3, 3, true, "caminho fora da pasta do lote"},
                                  Done{4, 4, true, "recusado: quatro"}, Done{5, 5, false, ""}));
    // The refused item never reached the worker.
    ASSERT_EQ(worker.commands.size(), 4u);
    EXPECT_EQ(frame::payload_text(worker.commands[2].payload, "text"), "quatro");
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(requests.empty());
    EXPECT_THAT(QDir(tmp.path()).entryList(QDir::Files), IsEmpty());
}

// A busy service's refusal is sent again alone, once nothing else is outstanding, after 1, 2
// and 4 s; after the third retry it is the item's failure. Other failures are never retried,
// nor is anything without retries set.
TEST_F(BatchPipelineTest, RequestsABusyServiceRefusedAreSentAgainAloneAfterGrowingPauses) {
    busy = {{"dois", 2}, {"tres", 4}};
    fail = {"quatro"};
    const std::vector<BatchItem> items = {item(1, "um"), item(2, "dois"), item(3, "tres"),
                                          item(4, "quatro"), item(5, "cinco")};
    const auto summary = run(items);
    EXPECT_EQ(summary.retries, 5);
    EXPECT_EQ(summary.failed, 2);
    EXPECT_THAT(done, ElementsAre(Done{1, 1, false, ""}, Done{2, 2, false, ""},
                                  Done{3, 3, true, "ocupado: tres"},
                                  Done{4, 4, true, "falhou: quatro"}, Done{5, 5, false, ""}));
    using Pause = std::pair<long long, std::size_t>;
    EXPECT_THAT(pauses, ElementsAre(Pause{1000, 0}, Pause{2000, 0}, Pause{1000, 0}, Pause{2000, 0},
                                    Pause{4000, 0}));
    EXPECT_THAT(waits,
                ElementsAre("dois 1 ocupado: dois", "dois 2 ocupado: dois", "tres 1 ocupado: tres",
                            "tres 2 ocupado: tres", "tres 3 ocupado: tres"));
    // Sent: um dois tres, and quatro once um was done; then dois dois tres tres tres alone,
    // and cinco only after the last of them.
    std::vector<std::string> texts;
    for (const auto& command : worker.commands)
        texts.push_back(frame::payload_text(command.payload, "text"));
    EXPECT_THAT(texts, ElementsAre("um", "dois", "tres", "quatro", "dois", "dois", "tres", "tres",
                                   "tres", "cinco"));
    EXPECT_TRUE(requests.empty());
    EXPECT_THAT(QDir(tmp.path()).entryList(QDir::Files), IsEmpty());

    worker.commands.clear();
    answered = 0;
    done.clear();
    retrying = false;
    busy = {{"dois", 1}};
    EXPECT_EQ(run(items).retries, 0);
    EXPECT_EQ(done[1], (Done{2, 2, true, "ocupado: dois"}));
}

// What was done before a refused request is in place and reported before its pause: a busy
// service's wait holds back no file already made. What comes after it in the batch waits
// for it, to keep the batch's order.
TEST_F(BatchPipelineTest, WhatIsDoneIsReportedBeforeARetryWaits) {
    busy = {{"tres", 2}};
    run({item(1, "um"), item(2, "dois"), item(3, "tres"), item(4, "quatro")});
    EXPECT_THAT(reported_at_pauses, ElementsAre(2u, 2u));
    EXPECT_EQ(done.size(), 4u);
}

// A busy refusal halves the requests kept with the worker (its connections); answers without
// one bring them back, one more after each few.
TEST_F(BatchPipelineTest, ABusyRefusalHalvesTheRequestsKeptAndAnswersBringThemBack) {
    busy = {{"t2", 1}};
    std::vector<BatchItem> items;
    for (int i = 1; i <= 60; ++i)
        items.push_back(item(i, "t" + std::to_string(i)));
    run(items, 4);
    EXPECT_EQ(done.size(), 60u);
    // t1..t4 out at once; once those out have been answered and t2 sent again alone, two at
    // a time until kGrowAfter answers have come, and four again by the end.
    ASSERT_GE(outstanding_seen.size(), 40u);
    EXPECT_EQ(outstanding_seen[0], 4u);
    const auto lone = std::find(outstanding_seen.begin() + 1, outstanding_seen.end(), 1u);
    ASSERT_NE(lone, outstanding_seen.end());
    EXPECT_EQ(*std::max_element(lone + 1, lone + 5), 2u);
    EXPECT_EQ(*std::max_element(lone + 1, outstanding_seen.end()), 4u);
}

// A failure every item would meet stops the run at once: what was done before it is put in
// place and reported, nothing after it is sent, and the run says why.
TEST_F(BatchPipelineTest, AFailureEveryItemWouldMeetStopsTheRunWithWhatIsDoneInPlace) {
    fail = {"t3"};
    stop_check = [](const BatchItem& failed, const Outcome& outcome) -> std::optional<std::string> {
        if (failed.text == "t3" && outcome.status == "falhou: t3")
            return std::string("sem rede");
        return std::nullopt;
    };
    std::vector<BatchItem> items;
    for (int i = 1; i <= 6; ++i)
        items.push_back(item(i, "t" + std::to_string(i)));
    try {
        run(items, 1);
        ADD_FAILURE() << "the run went on";
    } catch (const RunStopped& stopped) {
        EXPECT_STREQ(stopped.what(), "sem rede");
    }
    EXPECT_THAT(done, ElementsAre(Done{1, 1, false, ""}, Done{2, 2, false, ""}));
    EXPECT_EQ(groups_in_place.load(), 2u);
    EXPECT_EQ(worker.commands.size(), 3u);
    EXPECT_EQ(written.size(), 2u);
    for (const auto& path : written)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("t3.wav")));
}

// An online service's failure of one item may not repeat: it is asked once more, and only
// then reported.
TEST_F(BatchPipelineTest, AFailedRequestIsSentOnceMoreWhenAskedTo) {
    fail = {"dois"};
    retry_failures = true;
    const auto summary = run({item(1, "um"), item(2, "dois"), item(3, "tres")}, 1);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_THAT(done, ElementsAre(Done{1, 1, false, ""}, Done{2, 2, true, "falhou: dois"},
                                  Done{3, 3, false, ""}));
    std::vector<std::string> texts;
    for (const auto& command : worker.commands)
        texts.push_back(frame::payload_text(command.payload, "text"));
    EXPECT_THAT(texts, ElementsAre("um", "dois", "dois", "tres"));
}

TEST_F(BatchPipelineTest, KeepsAFewRequestsWithTheWorker) {
    std::vector<BatchItem> items;
    for (int i = 1; i <= 7; ++i)
        items.push_back(item(i, "t" + std::to_string(i)));
    run(items);
    EXPECT_EQ(max_outstanding, 3u);
    EXPECT_EQ(done.size(), 7u);

    // The worker writes over the temporary files of finished texts, never more of them than
    // it holds requests; none is left once the run is over.
    std::set<std::string> temps;
    for (const auto& command : worker.commands)
        temps.insert(frame::payload_text(command.payload, "temp_path"));
    EXPECT_EQ(temps.size(), 3u);
    EXPECT_THAT(QDir(tmp.path()).entryList(QDir::Files), IsEmpty());

    worker.commands.clear();
    answered = 0;
    max_outstanding = 0;
    done.clear();
    run(items, 1);
    EXPECT_EQ(max_outstanding, 1u);
    EXPECT_EQ(done.size(), 7u);
}

// Files slow to be put in place hold up no speech until several groups of them wait, each
// file waiting being an open file.
TEST_F(BatchPipelineTest, AFileSlowToBePutInPlaceHoldsUpTheSpeechOnlyOnceManyWait) {
    std::vector<BatchItem> items;
    for (int i = 1; i <= 300; ++i)
        items.push_back(item(i, "t" + std::to_string(i)));
    bool went_on = false;
    std::size_t answered_while_held = 0;
    on_report = [&](int index) {
        if (index != 1)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answers < 100 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        went_on = answers >= 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        answered_while_held = answers;
    };
    run(items);
    EXPECT_TRUE(went_on);
    EXPECT_LT(answered_while_held, 250u);
    ASSERT_EQ(done.size(), 300u);
    for (std::size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i].index, static_cast<int>(i) + 1);
}

// Every request names the batch's voice, whatever became of the earlier ones (the local
// worker itself skips choosing a voice its engine already has).
TEST_F(BatchPipelineTest, VoiceNamedOnEveryRequest) {
    fail = {"um"};
    const std::vector<BatchItem> items = {item(1, "um"), item(2, "dois"), item(3, "tres"),
                                          item(4, "quatro"), item(5, "cinco")};
    run(items, 1);
    EXPECT_THAT(voices_sent(), ElementsAre("a-voz", "a-voz", "a-voz", "a-voz", "a-voz"));

    for (const Provider online : {Provider::Edge, Provider::Google}) {
        worker.commands.clear();
        answered = 0;
        choices.provider = online;
        const std::string field = online == Provider::Edge ? "voice_id" : "voice_name";
        run(items);
        ASSERT_EQ(worker.commands.size(), 5u);
        for (const auto& command : worker.commands)
            EXPECT_EQ(frame::payload_text(command.payload, field), "a-voz")
                << provider_label(online);
    }
}

// An error that answers no request (a command the worker does not know) ends the batch:
// nothing else would answer. Other events are passed over.
TEST_F(BatchPipelineTest, ErrorThatAnswersNoRequestEndsTheRun) {
    extra = {local::LocalVoicesEvent{}, frame::error_event(std::nullopt, "Comando inválido: x")};
    try {
        run({item(1, "um"), item(2, "dois")});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Comando inválido: x");
    }
    EXPECT_THAT(done, IsEmpty());
    requests.discard_all();
}

TEST_F(BatchPipelineTest, NoTemporaryFileEndsTheRun) {
    temp_env->set(QDir(tmp.path()).filePath("nao-existe"));
    try {
        run({item(1, "um")});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Não foi possível criar o arquivo temporário");
    }
    EXPECT_THAT(worker.commands, IsEmpty());
}

}  // namespace
}  // namespace vozelim::cli
