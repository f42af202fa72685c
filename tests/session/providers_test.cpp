// The provider table: each row is its own provider's, whatever order the rows are in.

#include "session/providers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engines/edge/edge_tts_worker.h"
#include "engines/google/google_tts_worker.h"
#include "engines/local/speech_engine.h"
#include "engines/local/tts_worker.h"
#include "session/session.h"
#include "support/wine.h"

namespace vozelim {
namespace {

template <typename Worker>
bool makes(const ProviderRow& row) {
    WorkerSettings settings;
    settings.edge = [] {
        edge::EdgeWorkerOptions options;
        options.client_unavailable = "sem rede no teste";
        return options;
    };
    auto worker = row.make_worker(std::make_shared<engines::UiEventQueue>(), settings);
    auto* const typed = dynamic_cast<Worker*>(worker.get());
    if (typed == nullptr) {
        worker->submit("quit");
        return false;
    }
    // Its threads make Qt objects: they must end before the process runs Qt's exit handlers.
    EXPECT_TRUE(typed->quit_and_wait(std::chrono::seconds(60)));
    return true;
}

TEST(ProvidersTest, EveryRowMakesAndKeepsItsOwnProvidersParts) {
    for (const Provider provider : kProviders) {
        const ProviderRow& row = provider_row(provider);
        SCOPED_TRACE(provider_label(provider));
        EXPECT_EQ(row.provider, provider);
        EXPECT_EQ(provider_from_label(*row.label), provider);
        for (const Provider other : kProviders) {
            if (other != provider) {
                EXPECT_STRNE(provider_row(other).source, row.source);
            }
        }
    }
    EXPECT_TRUE(makes<local::TTSWorker>(provider_row(Provider::Local)));
    EXPECT_TRUE(makes<edge::EdgeTTSWorker>(provider_row(Provider::Edge)));
    EXPECT_TRUE(makes<google::GoogleTTSWorker>(provider_row(Provider::Google)));
    Session session;
    EXPECT_EQ(&provider_row(Provider::Local).catalogue(session),
              static_cast<VoiceCatalogue*>(&session.local_voices));
    EXPECT_EQ(&provider_row(Provider::Edge).catalogue(session),
              static_cast<VoiceCatalogue*>(&session.edge_voices));
    EXPECT_EQ(&provider_row(Provider::Google).catalogue(session),
              static_cast<VoiceCatalogue*>(&session.google_voices));
}

// The rows with texts about a key are those whose voice list sends it.
TEST(ProvidersTest, AKeyIsAskedForExactlyWhereItIsSent) {
    for (const Provider provider : kProviders) {
        const ProviderRow& row = provider_row(provider);
        SCOPED_TRACE(provider_label(provider));
        const frame::WorkerCommand command = row.voices_command("chave");
        EXPECT_EQ(frame::payload_text(command.payload, "api_key") == "chave",
                  row.api_key != nullptr);
    }
}

// Only an engine on this machine is asked about a voice before a run, and only it respells
// what it is given.
TEST(ProvidersTest, TheLocalEngineAloneKnowsItsVoicesAtOnceAndRespells) {
    const std::string text = "Charlie, QSL e DX";
    for (const Provider provider : kProviders) {
        const ProviderRow& row = provider_row(provider);
        SCOPED_TRACE(provider_label(provider));
        const bool local = provider == Provider::Local;
        EXPECT_EQ(row.has_voice != nullptr, local);
        EXPECT_EQ(row.as_engine_speaks(text), local ? local::text_as_engine_speaks(text) : text);
    }
    const ProviderRow& local = provider_row(Provider::Local);
    EXPECT_FALSE(local.has_voice("nenhuma/voz-assim"));
    if (test::under_wine())
        GTEST_SKIP() << test::kWineCannotSpeak;
    const auto voices = local::make_speech_engine()->list_voices();
    ASSERT_TRUE(voices && !voices->empty());
    EXPECT_TRUE(local.has_voice(voices->front().id)) << voices->front().id;
}

}  // namespace
}  // namespace vozelim
