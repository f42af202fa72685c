/*
 * Tests the worker that takes commands such as "save", "voices" and "quit" with their payloads,
 * drives a scripted fake speech engine, and answers through a UI event queue. Each fixture test
 * calls start() to build a worker over the shared script, submits commands, then reads the answers
 * in order with next() or next_voices(). It then checks the engine calls the script recorded. The
 * script is set up (fail_at, voices, audio) before start() or between commands. The tests fix the
 * order of the property calls before synthesis, when properties are skipped, and how refusals,
 * command errors and a fatal start differ; two table tests cover _decode_languages and
 * _infer_gender.
 */
#include "engines/local/tts_worker.h"

#include <gmock/gmock.h>

#include "support/event_wait.h"
#include "support/fake_speech_engine.h"

namespace vozelim::local {
namespace {

using test::describe;
using test::FakeSpeechScript;
using test::save_payload;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Expected error text whenever the script fails at a step without its failure text being set, so
// it has to match what the fake reports in that case.
const std::string kFailure = "falha simulada";

// The event queue and the script are shared between the test and the worker; replacing either
// pointer only reaches workers started afterwards.
class TTSWorkerTest : public ::testing::Test {
  protected:
    std::shared_ptr<engines::UiEventQueue> events = std::make_shared<engines::UiEventQueue>();
    std::shared_ptr<FakeSpeechScript> script = std::make_shared<FakeSpeechScript>();
    std::unique_ptr<TTSWorker> worker;

    // A worker still alive at the end gets its stop command here; tests that reset the worker
    // themselves leave nothing for this to do.
    void TearDown() override {
        if (worker)
            worker->submit("quit");
    }

    // Builds a fresh worker from whatever events and script the fixture holds now, so tests that
    // swap either must call this again after the swap.
    void start() {
        worker = std::make_unique<TTSWorker>(events, fake_speech_engine_factory(script));
    }

    // Describes the next event; "none" when nothing arrives.
    std::string next(int timeout_ms = 5000) {
        // Waits up to timeout_ms for the next event, so a short timeout is how a test checks that
        // nothing more is sent.
        const auto event = test::next_event(*events, timeout_ms);
        return event ? describe(*event) : "none";
    }

    // Reads the next event as a voices event and returns its list, for tests that compare whole
    // voice lists.
    std::vector<VoiceInfo> next_voices() {
        return test::event_as<local::LocalVoicesEvent>(test::next_event(*events, 5000)).voices;
    }
};

// The payload carries the properties in no particular order, yet the engine sees voice, rate,
// volume and then the text, with the no-break space, blanks and newline trimmed off; "start" is
// recorded first because the engine starts with the worker.
TEST_F(TTSWorkerTest, SaveSetsVoiceRateVolumeInOrderThenSpeaksTheTrimmedText) {
    start();
    frame::Payload payload = save_payload("r1", "\u00a0 Olá mundo \n", "/tmp/a.wav");
    payload["voice_id"] = std::string("roa/pt-BR");
    payload["rate"] = 150LL;
    payload["volume"] = 0.5;
    worker->submit("save", payload);

    EXPECT_EQ(next(), "saved id=r1 ok path=/tmp/a.wav");
    EXPECT_THAT(script->calls(), ElementsAre("start", "voice:roa/pt-BR", "rate:150", "volume:0.5",
                                             "synthesize:Olá mundo|/tmp/a.wav"));
}

// Asked for the speech in memory, an engine that can hand it over leaves the temporary file
// alone; one that writes files only writes it as ever. Unasked, every engine writes it.
TEST_F(TTSWorkerTest, SpeechComesInMemoryOnlyWhenAskedAndTheEngineCan) {
    // Three samples that the fake hands back only when it is given them as its audio.
    const SpokenAudio spoken{22050, {1, -2, 3}};
    struct Case {
        bool engine_hands_over;
        bool asked;
        bool in_memory;
    };
    // Only the first case, where the engine can hand audio over and the payload asks for it, gets
    // audio in memory; the other two write the file.
    for (const Case c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.engine_hands_over) + std::to_string(c.asked));
        // A new script for every case, so calls() holds only that case's calls and the audio
        // setting starts unset.
        script = std::make_shared<FakeSpeechScript>();
        if (c.engine_hands_over)
            script->audio = spoken;
        start();
        frame::Payload payload = save_payload("r1", "Olá", "/tmp/a.wav");
        if (c.asked)
            payload["audio_in_memory"] = true;
        worker->submit("save", payload);

        const auto saved = test::event_as<frame::SavedEvent>(test::next_event(*events, 5000));
        EXPECT_TRUE(saved.ok);
        // The temporary path comes back as requested even when the speech came in memory.
        EXPECT_EQ(saved.temp_path, "/tmp/a.wav");
        EXPECT_EQ(saved.audio.has_value(), c.in_memory);
        if (c.in_memory) {
            EXPECT_EQ(saved.audio->samples, spoken.samples);
        }
        EXPECT_THAT(script->calls(),
                    ElementsAre("start", c.in_memory ? "synthesize:Olá|memory"
                                                     : "synthesize:Olá|/tmp/a.wav"));
        // Stopping and dropping the worker before the next start gives each case a worker of its
        // own.
        worker->submit("quit");
        worker.reset();
    }
}

// Each command touches only the properties its payload sets; the rest stay as they were.
TEST_F(TTSWorkerTest, PropertiesOnlyChangeWhenThePayloadSetsThem) {
    struct Case {
        const char* what;
        frame::Payload extra;
        std::vector<std::string> calls;
    };
    // Only whole numbers count as a rate and only numbers as a volume; for example 180.0, "180"
    // and true are skipped, 1LL is taken as volume 1, and an empty voice_id keeps the voice
    // already chosen.
    const std::vector<Case> cases = {
        {"all three, in order",
         {{"volume", 0.25}, {"rate", 90LL}, {"voice_id", std::string("en")}},
         {"voice:en", "rate:90", "volume:0.25"}},
        {"empty voice and no rate keep the earlier ones", {{"voice_id", std::string()}}, {}},
        {"a rate that is not a whole number is ignored",
         {{"rate", 180.0}, {"volume", std::string("0.5")}},
         {}},
        {"a text rate is ignored", {{"rate", std::string("180")}}, {}},
        {"a whole-number volume counts as a number", {{"volume", 1LL}}, {"volume:1"}},
        {"a boolean is neither", {{"rate", true}, {"volume", false}}, {}},
    };
    start();
    // A "voices" command answered first means the engine's start call is already recorded before
    // the first case takes its count.
    worker->submit("voices");
    ASSERT_EQ(next(), "voices id=-");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "r" + std::to_string(++n);
        frame::Payload payload = save_payload(id, "texto", "/tmp/t.wav");
        payload.insert(c.extra.begin(), c.extra.end());
        // The count before the command lets each case compare only the calls it caused.
        const std::size_t before = script->calls().size();
        worker->submit("save", payload);
        ASSERT_EQ(next(), "saved id=" + id + " ok path=/tmp/t.wav");
        const auto calls = script->calls();
        std::vector<std::string> expected = c.calls;
        expected.push_back("synthesize:texto|/tmp/t.wav");
        EXPECT_THAT(std::vector<std::string>(calls.begin() + before, calls.end()),
                    ElementsAreArray(expected));
    }
}

TEST_F(TTSWorkerTest, VoicesNeitherSetsNorResetsProperties) {
    start();
    frame::Payload payload = save_payload("r1", "a", "/tmp/a.wav");
    payload["voice_id"] = std::string("v");
    payload["rate"] = 200LL;
    worker->submit("save", payload);
    // A "voices" command between two saves neither repeats nor clears the voice and rate set by
    // r1, so r2 is spoken with no property calls at all.
    worker->submit("voices");
    worker->submit("save", save_payload("r2", "b", "/tmp/b.wav"));
    EXPECT_EQ(next(), "saved id=r1 ok path=/tmp/a.wav");
    EXPECT_EQ(next(), "voices id=-");
    EXPECT_EQ(next(), "saved id=r2 ok path=/tmp/b.wav");
    EXPECT_THAT(script->calls(),
                ElementsAre("start", "voice:v", "rate:200", "synthesize:a|/tmp/a.wav", "voices",
                            "synthesize:b|/tmp/b.wav"));
}

// Each property is applied before the text and path are checked, yet nothing is spoken.
TEST_F(TTSWorkerTest, RefusalsComeAfterThePropertiesAndSpeakNothing) {
    start();
    frame::Payload blank = save_payload("r1", " \t\u00a0\n", "/tmp/a.wav");
    blank["voice_id"] = std::string("v");
    blank["rate"] = 120LL;
    blank["volume"] = 0.3;
    worker->submit("save", blank);
    worker->submit("save", save_payload("r2", "texto", ""));
    // With both text and path empty, the text error is the one reported, so the text is checked
    // first; a payload with no request id is answered with "-".
    worker->submit("save", save_payload("r3", "", ""));
    worker->submit("save", {});

    EXPECT_EQ(next(), "saved id=r1 refused error=Texto vazio");
    EXPECT_EQ(next(), "saved id=r2 refused error=Caminho temporário inválido");
    EXPECT_EQ(next(), "saved id=r3 refused error=Texto vazio");
    EXPECT_EQ(next(), "saved id=- refused error=Texto vazio");
    EXPECT_THAT(script->calls(), ElementsAre("start", "voice:v", "rate:120", "volume:0.3"));
}

// A property the engine rejects is an error of the command, not a refusal, even when the
// text would have been refused; the worker then goes on.
TEST_F(TTSWorkerTest, EngineFailuresAreErrorsWithTheRequestId) {
    // For each step that fails, the text is empty except at the synthesize step, which shows that
    // a failing property is reported as an error before the text could be refused; r2's refusal
    // shows the worker keeps going.
    for (const std::string step : {"voice", "rate", "volume", "synthesize"}) {
        SCOPED_TRACE(step);
        // A new queue each round, so answers left from an earlier round cannot be read as this
        // one's.
        events = std::make_shared<engines::UiEventQueue>();
        script = std::make_shared<FakeSpeechScript>();
        script->fail_at = step;
        start();
        frame::Payload payload =
            save_payload("r1", step == "synthesize" ? "texto" : "", "/tmp/a.wav");
        payload["voice_id"] = std::string("v");
        payload["rate"] = 100LL;
        payload["volume"] = 0.9;
        worker->submit("save", payload);
        worker->submit("save", save_payload("r2", "", "/tmp/b.wav"));
        EXPECT_EQ(next(), "error id=r1 error=" + kFailure);
        EXPECT_EQ(next(), "saved id=r2 refused error=Texto vazio");
        worker->submit("quit");
    }
}

// The engine keeps the voice chosen: a request for it again chooses nothing, while a voice
// whose choice failed is chosen again.
TEST_F(TTSWorkerTest, AVoiceIsChosenOnlyWhenItChanges) {
    // The first choice of "a" fails, so the worker must not remember "a" as chosen.
    script->fail_at = "voice";
    start();
    const auto save_with = [&](const std::string& id, const std::string& voice) {
        frame::Payload payload = save_payload(id, "texto", "/tmp/t.wav");
        payload["voice_id"] = voice;
        worker->submit("save", payload);
    };
    save_with("r0", "a");
    ASSERT_EQ(next(), "error id=r0 error=" + kFailure);
    script->fail_at.clear();  // the worker reads it only for the next command
    int n = 0;
    // Traced: "a" is chosen again because its last choice failed, then "a" is skipped as
    // unchanged, "" keeps "a", "a" is skipped, "b" is chosen, and "a" is chosen again.
    for (const char* voice : {"a", "a", "", "a", "b", "a"}) {
        const std::string id = "r" + std::to_string(++n);
        save_with(id, voice);
        ASSERT_EQ(next(), "saved id=" + id + " ok path=/tmp/t.wav");
    }
    std::vector<std::string> chosen;
    for (const std::string& call : script->calls())
        if (call.rfind("voice:", 0) == 0)
            chosen.push_back(call);
    EXPECT_THAT(chosen, ElementsAre("voice:a", "voice:a", "voice:b", "voice:a"));
}

// An unknown command still applies the properties it carries, and its error carries no request id
// even though the payload has one.
TEST_F(TTSWorkerTest, UnknownCommandAppliesPropertiesAndAnswersWithoutRequestId) {
    start();
    worker->submit("speak", {{"request_id", std::string("r1")}, {"rate", 300LL}});
    EXPECT_EQ(next(), "error id=- error=Comando inválido: speak");
    EXPECT_THAT(script->calls(), ElementsAre("start", "rate:300"));
}

// After a failed start only one fatal event is sent; later commands, known or not, get no answer,
// which the short wait confirms.
TEST_F(TTSWorkerTest, FailedStartIsFatalAndNothingAnswersAfterwards) {
    script->fail_at = "start";
    script->failure = "sem motor de voz";
    start();
    worker->submit("voices");
    worker->submit("save", save_payload("r1", "texto", "/tmp/a.wav"));
    worker->submit("nada");
    EXPECT_EQ(next(), "fatal id=- error=sem motor de voz");
    EXPECT_EQ(next(300), "none");
}

// Traced: a missing name falls back to the id; a missing or empty gender is inferred from the
// name, or from the id when the name is empty too ("Vozes\\Male" gives "Masculina"); a gender the
// voice gives ("Female") is kept as it is; languages are decoded by _decode_languages.
TEST_F(TTSWorkerTest, VoicesAreBuiltInTheEngineOrder) {
    script->voices = std::vector<EngineVoice>{
        {"id-sem-nome", std::nullopt, std::nullopt, std::monostate{}},
        {"Vozes\\Male", "", "", std::string("en-US")},
        {"v3", "Microsoft Maria Desktop - Female", std::nullopt,
         std::vector<LanguageItem>{std::string(), RawBytes{"pt-BR"}}},
        {"v4", "Daniel Male", "", RawBytes{"pt\xff"}},
        {"v5", "Helena", "Female",
         std::vector<LanguageItem>{std::string("es-ES"), std::string("ca")}},
    };
    start();
    worker->submit("voices");
    // Two requests give the same list, and each asks the engine again rather than reusing the
    // first list.
    worker->submit("voices");
    const std::vector<VoiceInfo> expected = {
        {"id-sem-nome", "id-sem-nome", "N/D", {}},
        {"Vozes\\Male", "Vozes\\Male", "Masculina", {"en-US"}},
        {"v3", "Microsoft Maria Desktop - Female", "Feminina", {"pt-BR"}},
        {"v4", "Daniel Male", "Masculina", {"pt"}},
        {"v5", "Helena", "Female", {"es-ES", "ca"}},
    };
    EXPECT_EQ(next_voices(), expected);
    EXPECT_EQ(next_voices(), expected);
    EXPECT_THAT(script->calls(), ElementsAre("start", "voices", "voices"));
}

// A script with no voices gives an empty list rather than an error, while a failing list is an
// error without a request id.
TEST_F(TTSWorkerTest, VoiceListMissingOrFailing) {
    start();
    worker->submit("voices");
    EXPECT_THAT(next_voices(), IsEmpty());

    // Set between commands, the failure applies to the next command the worker runs.
    script->fail_at = "voices";
    worker->submit("voices");
    EXPECT_EQ(next(), "error id=- error=" + kFailure);
}

// Text is kept as it is, bytes are decoded with invalid UTF-8 parts dropped, and a single value
// that decodes to nothing stays as one empty entry while empty entries of a list are dropped.
TEST(DecodeLanguages, FollowsItsTable) {
    using Items = std::vector<LanguageItem>;
    struct Case {
        const char* what;
        EngineLanguages langs;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", std::monostate{}, {}},
        {"empty text", std::string(), {}},
        {"empty bytes", RawBytes{}, {}},
        {"empty list", Items{}, {}},
        {"single text", std::string("pt-BR"), {"pt-BR"}},
        {"single text kept as it is", std::string(" 416 "), {" 416 "}},
        {"single bytes", RawBytes{"pt-BR"}, {"pt-BR"}},
        {"single bytes that decode to nothing stay", RawBytes{"\xff\xfe"}, {""}},
        {"single bytes with invalid parts", RawBytes{"p\xc3t-BR\x80"}, {"pt-BR"}},
        {"empty text and bytes of pt-BR", Items{std::string(), RawBytes{"pt-BR"}}, {"pt-BR"}},
        {"list keeps its order, drops empties",
         Items{RawBytes{"en"}, RawBytes{"\xff"}, std::string("fr"), RawBytes{}, RawBytes{"pt"}},
         {"en", "fr", "pt"}},
        {"UTF-8 bytes", Items{RawBytes{"portugu\xc3\xaas"}}, {"português"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_decode_languages(c.langs), c.expected);
    }
}

// Matching ignores case and looks for female or feminina before male or masculina, so "femalemale"
// is female even though "female" also contains "male"; "Mal e" and names without either give
// "N/D".
TEST(InferGender, FollowsItsTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Microsoft Maria - Female", "Feminina"},
        {"FEMALE voice", "Feminina"},
        {"Voz Feminina", "Feminina"},
        {"Male", "Masculina"},
        {"Daniel (male)", "Masculina"},
        {"Voz MASCULINA", "Masculina"},
        {"femalemale", "Feminina"},
        {"Helena", "N/D"},
        {"", "N/D"},
        {"Mal e", "N/D"},
    };
    for (const auto& [name, gender] : cases)
        EXPECT_EQ(_infer_gender(name), gender) << name;
}

}  // namespace
}  // namespace vozelim::local
