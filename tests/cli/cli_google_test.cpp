// vozelim-cli with Google, against a stand-in of the service on 127.0.0.1.

#include <gmock/gmock.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/google_stand_in.h"
#include "support/local_http_server.h"
#include "support/radio_text_table.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::LocalHttpServer;
using test::read_written_wav;
using test::RecordedRequest;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The key each test gives the program; the tests check that this exact string never appears in the
// program's standard output or standard error, even though every request carries it.
constexpr const char kKey[] = "AIza-test-key-0123456789";

// The voice list served for /v1/voices: three voices in two languages, with pt-BR-Wavenet-B listed
// before pt-BR-Standard-A, so any ordering the program applies shows in the voice it picks and in
// its listing.
const char kVoices[] = R"({"voices": [
    {"languageCodes": ["en-US"], "name": "en-US-Standard-C", "ssmlGender": "FEMALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Wavenet-B", "ssmlGender": "MALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Standard-A", "ssmlGender": "FEMALE"}
]})";

// A quarter of a second of a 440 Hz tone at `rate`, as the service's LINEAR16 answer.
QByteArray tone_wav(int rate) {
    // rate / 4 samples make the quarter second, e.g. 4000 samples at 16000 Hz. Each sample is the
    // sine scaled to an amplitude of 9000 and appended as 2 bytes.
    test::Bytes data;
    for (int i = 0; i < rate / 4; ++i)
        test::append_sample(data, static_cast<int>(9000 * std::sin(2 * M_PI * 440 * i / rate)), 2);
    // Wrapped as a mono WAV with 2-byte samples at the same rate, then copied into a QByteArray
    // for the reply body.
    const test::Bytes file = test::pcm_wav(1, 2, rate, data);
    return QByteArray(reinterpret_cast<const char*>(file.data()),
                      static_cast<qsizetype>(file.size()));
}

// The default handler routes by path alone. A test that installs its own handler can call this one
// for the requests it does not script.
ScriptedReply answer(const RecordedRequest& request) {
    if (request.path == "/v1/voices")
        return ScriptedReply::json(200, "OK", kVoices);
    if (request.path == "/v1/text:synthesize") {
        // The voice name is read from the JSON body the program sent; a body that does not parse
        // gives an empty name and so the 400 below.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString voice = body["voice"].toObject()["name"].toString();
        // Only names starting with one of the two languages the list holds are accepted. Any other
        // name gets the service's INVALID_ARGUMENT refusal, which the usage-error test relies on.
        if (!voice.startsWith("pt-BR-") && !voice.startsWith("en-US-"))
            return ScriptedReply::json(400, "Bad Request",
                                       R"({"error": {"code": 400, "message": "Voice does not )"
                                       R"(exist.", "status": "INVALID_ARGUMENT"}})");
        // The tone is made at the rate the request asks for, so the written file's rate shows what
        // the program requested.
        return test::google_audio_reply(tone_wav(test::requested_sample_rate(request)));
    }
    // Any other path is a 404 with an empty JSON object.
    return ScriptedReply::json(404, "Not Found", "{}");
}

class CliGoogleTest : public test::CliFixture {
  protected:
    // Each test starts with the fixture's cleared environment plus only the server's URL. No key
    // is set here, so each test chooses between the environment variable and a key file.
    void SetUp() override {
        CliFixture::SetUp();
        // Installed before the URL is exported, so the first request the program makes already
        // finds a handler.
        server.set_handler(answer);
        environment = test::with_variable(std::move(environment), "VOZELIM_GOOGLE_URL",
                                          server.base_url().toStdString());
    }

    // Sets the key through VOZELIM_GOOGLE_API_KEY; a later with_variable call for the same name,
    // as in the tests below, works the same way.
    void with_key_in_environment() {
        environment = test::with_variable(std::move(environment), "VOZELIM_GOOGLE_API_KEY", kKey);
    }

    // Records every request it receives. The tests read server.requests() to count calls and to
    // inspect each query and JSON body.
    LocalHttpServer server;
};

TEST_F(CliGoogleTest, BothPresetsFromOneSynthesisWithTheKeyFromTheEnvironment) {
    with_key_in_environment();
    // "ambos" with "-o aviso" makes aviso_echolink.wav and aviso_svxlink.wav from one text.
    const auto result = cli({"--fonte", "google", "--preset", "ambos", "-o", "aviso", "Olá"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // pt-BR first, and in it the first name in lower-case order.
    EXPECT_THAT(result.err, HasSubstr("Voz: pt-BR-Standard-A (FEMALE)\n"));
    EXPECT_THAT(result.err + result.out, Not(HasSubstr(kKey)));
    EXPECT_EQ(read_written_wav(at("aviso_echolink.wav")).format.sample_rate, 8000);
    EXPECT_EQ(read_written_wav(at("aviso_svxlink.wav")).format.sample_rate, 16000);
    // Normalisation raises the tone, whose amplitude is 9000, to the same peak of 32111 that the
    // local-engine tests expect.
    EXPECT_EQ(read_written_wav(at("aviso_svxlink.wav")).peak(), 32111);

    const auto requests = server.requests();
    // Two requests: the voice list, needed because no --voz was given, then a single synthesis.
    // That is why the synthesis is requests[1].
    ASSERT_EQ(requests.size(), 2u);
    // The key travels as the request's "key" query value, exactly once.
    EXPECT_THAT(requests[1].query_values("key"), ElementsAre(QByteArray(kKey)));
    const QJsonObject body = QJsonDocument::fromJson(requests[1].body).object();
    EXPECT_EQ(body["voice"].toObject()["name"].toString(), "pt-BR-Standard-A");
    EXPECT_EQ(body["voice"].toObject()["languageCode"].toString(), "pt-BR");
    // One synthesis for both files, at the higher of the two rates.
    EXPECT_EQ(body["audioConfig"].toObject()["sampleRateHertz"].toInt(), 16000);
}

// Google answers a burst with 429 and 503: each refused line waits until nothing else is
// outstanding and goes again; another failure (500, the first line's second answer) is that
// line's at once.
TEST_F(CliGoogleTest, BatchWaitsOutTooManyRequests) {
    with_key_in_environment();
    // Makes the first retry wait 10 ms. The messages below show the second wait doubled to 20 ms.
    environment = test::with_variable(std::move(environment), "VOZELIM_TEST_RETRY_MS", "10");
    // Counted on the server's thread, read on this one.
    std::atomic<int> synthesis{0};
    server.set_handler([&synthesis](const RecordedRequest& request) {
        if (request.path == "/v1/text:synthesize") {
            const int count = ++synthesis;
            if (count == 1)
                return ScriptedReply::json(429, "Too Many Requests", "{}");
            if (count == 2)
                return ScriptedReply::json(503, "Service Unavailable", "{}");
            // A failed line is asked for once more: both times.
            if (count == 4 || count == 5)
                return ScriptedReply::json(500, "Internal Server Error", "{}");
        }
        // The voice list and every synthesis not refused above get the normal answer.
        return answer(request);
    });
    // Three lines of path TAB text; the paths "um", "dois" and "tres" get .wav added.
    write_text("lote.txt", "um\tum\ndois\tdois\ntres\ttrês\n");
    // --conexoes 1 keeps one request outstanding, so the count maps onto lines in file order.
    // spin_qt is the idle callback, so the test's Qt server can answer while the program waits.
    const auto result = cli(
        {"--fonte", "google", "--voz", "pt-BR-Standard-A", "--lote", "lote.txt", "--conexoes", "1"},
        {}, test::spin_qt);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.err, HasSubstr("Linha 1: um: HTTP 429 Too Many Requests - {}; aguardando "
                                      "10 ms para tentar de novo (1ª de 3 tentativas)\n"));
    EXPECT_THAT(result.err, HasSubstr("Linha 1: um: HTTP 503 Service Unavailable - {}; "
                                      "aguardando 20 ms para tentar de novo (2ª de 3 "
                                      "tentativas)\n"));
    EXPECT_THAT(result.err, HasSubstr("Linha 2: dois: HTTP 500 Internal Server Error - {}\n"));
    EXPECT_THAT(result.err,
                HasSubstr("Lote: 2 de 3 linhas geradas, 1 com falha, 2 novas tentativas\n"));
    // Six synthesis calls, as traced in the handler above. A seventh would mean a line was asked
    // for once more than expected.
    EXPECT_EQ(synthesis.load(), 6);
}

// A key the service refuses, as it answers (pretty-printed JSON), stops a batch at its first
// line: exit 1, one message, the files an earlier run made left as they were.
TEST_F(CliGoogleTest, ARefusedKeyStopsABatchAndKeepsItsFiles) {
    with_key_in_environment();
    write_text("lote.txt", "um\tum\ndois\tdois\ntres\ttrês\n");
    const std::vector<std::string> args = {"--fonte",          "google", "--voz",
                                           "pt-BR-Standard-A", "--lote", "lote.txt"};
    // The first run uses the normal handler and makes um.wav, dois.wav and tres.wav. Their bytes
    // are kept so each refused run can be checked against them.
    ASSERT_EQ(cli(args, {}, test::spin_qt).exit_status, 0);
    std::map<std::string, std::string> before;
    for (const auto& name : {"um.wav", "dois.wav", "tres.wav"})
        before[name] = read_written_wav(at(name)).bytes;

    // Each case is a refusal as the service sends it: the status line, and a pretty-printed body
    // whose "message" the program must pick out.
    const struct Case {
        int status;
        const char* reason;
        const char* message;
        const char* body;
    } cases[] = {
        {400, "Bad Request", "API key not valid. Please pass a valid API key.",
         "{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid. Please "
         "pass a valid API key.\",\n    \"status\": \"INVALID_ARGUMENT\",\n    \"details\": "
         "[\n      {\n        \"reason\": \"API_KEY_INVALID\"\n      }\n    ]\n  }\n}\n"},
        {403, "Forbidden",
         "Cloud Text-to-Speech API has not been used in project 1 before or it is disabled.",
         "{\n  \"error\": {\n    \"code\": 403,\n    \"message\": \"Cloud Text-to-Speech API "
         "has not been used in project 1 before or it is disabled.\",\n    \"status\": "
         "\"PERMISSION_DENIED\"\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Every request, voice list and synthesis alike, gets the refusal. The handler captures c
        // by reference; that stays valid because each run finishes inside its own iteration.
        server.set_handler([&c](const RecordedRequest&) {
            return ScriptedReply::json(c.status, c.reason, c.body);
        });
        // Counted before the run, so the bound below applies to this run's requests only.
        const std::size_t requests_before = server.requests().size();
        const auto result = cli(args, {}, test::spin_qt);
        EXPECT_EQ(result.exit_status, 1);
        // Exactly one newline: the refusal alone, with no per-line message, progress or summary.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_THAT(
            result.err,
            StartsWith(std::string("Google TTS recusou a chave ou o acesso: HTTP ") +
                       std::to_string(c.status) + " " + c.reason + ": " + c.message + "\n"));
        EXPECT_THAT(result.err, Not(HasSubstr(kKey)));
        // At most four requests: the refusal ends the batch instead of being met again on every
        // line.
        EXPECT_LE(server.requests().size() - requests_before, 4u);
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(read_written_wav(at(name)).bytes, bytes) << name;
        // No new file and no leftover temporary file beside the three made by the first run.
        EXPECT_THAT(files(), ElementsAre("dois.wav", "lote.txt", "tres.wav", "um.wav"));
    }
}

// Every row of the manual's table, as a batch line, reaches the service as the table says
// it.
TEST_F(CliGoogleTest, TheManualTableHoldsForGoogle) {
    with_key_in_environment();
    // table_batch gives the batch text, one line per table row, and the words the service should
    // receive for each row.
    auto [batch, said] = test::table_batch(test::manual_radio_text_table());
    write_text("lote.txt", batch);
    const auto result = cli({"--fonte", "google", "--voz", "pt-BR-Standard-A", "--perfil",
                             "echolink", "--lote", "lote.txt"},
                            {}, test::spin_qt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> sent;
    // Every recorded request is a synthesis here, because --voz skips the voice list. A voice-list
    // request would add an empty text and break the equality.
    for (const auto& request : server.requests()) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        sent.push_back(body["input"].toObject()["text"].toString().toStdString());
    }
    // Sorting both sides makes the comparison independent of the order in which requests reach the
    // server.
    std::sort(said.begin(), said.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, said);
}

TEST_F(CliGoogleTest, KeyFromAFileAndAnExplicitVoice) {
    // The environment holds a different key, "other", so the assertion on the query shows that the
    // key file wins over the variable.
    environment = test::with_variable(std::move(environment), "VOZELIM_GOOGLE_API_KEY", "other");
    // The spaces around the key are dropped, and only the first line is read; "segunda linha" is
    // never part of the key.
    write_text("chave.txt", std::string("  ") + kKey + "  \nsegunda linha\n");
    const auto result =
        cli({"--fonte", "google", "--chave-arquivo", "chave.txt", "--voz", "en-US-Standard-C",
             "--idioma", "en-US", "--perfil", "echolink", "Hello"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // No "Voz:" line when the voice is given.
    EXPECT_THAT(result.err, Not(HasSubstr("Voz:")));
    const auto requests = server.requests();
    // The single request is the synthesis, so requests[0] is it.
    ASSERT_EQ(requests.size(), 1u);  // no voice list for a voice given
    EXPECT_THAT(requests[0].query_values("key"), ElementsAre(QByteArray(kKey)));
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(body["voice"].toObject()["languageCode"].toString(), "en-US");
    // The echolink profile asks the service for 8000 Hz directly.
    EXPECT_EQ(body["audioConfig"].toObject()["sampleRateHertz"].toInt(), 8000);
    EXPECT_EQ(read_written_wav(at("tts.wav")).format.sample_rate, 8000);

    // A blank first line is an empty key and a usage error (status 2). The key on the second line
    // is not used in its place.
    write_text("vazia.txt", "   \nAIza-on-the-second-line\n");
    const auto empty = cli({"--fonte", "google", "--chave-arquivo", "vazia.txt", "oi"});
    EXPECT_EQ(empty.exit_status, 2);
    // A key file that does not exist is a file failure (status 1), and the message names the file.
    const auto missing = cli({"--fonte", "google", "--chave-arquivo", "nenhuma.txt", "oi"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_THAT(missing.err, HasSubstr("nenhuma.txt"));
}

TEST_F(CliGoogleTest, ListsVoicesByLanguage) {
    with_key_in_environment();
    const auto all = cli({"--fonte", "google", "--listar-vozes"});
    ASSERT_EQ(all.exit_status, 0) << all.err;
    // One line per voice: name, label with gender, language. The lines are in name order, not the
    // service's order.
    EXPECT_EQ(all.out,
              "en-US-Standard-C\ten-US-Standard-C (FEMALE)\ten-US\n"
              "pt-BR-Standard-A\tpt-BR-Standard-A (FEMALE)\tpt-BR\n"
              "pt-BR-Wavenet-B\tpt-BR-Wavenet-B (MALE)\tpt-BR\n");
    // --idioma keeps only the voices whose language code matches.
    const auto one = cli({"--fonte", "google", "--listar-vozes", "--idioma", "en-US"});
    EXPECT_EQ(one.out, "en-US-Standard-C\ten-US-Standard-C (FEMALE)\ten-US\n");
    // A language with no voice gives status 1 and this one line.
    const auto none = cli({"--fonte", "google", "--listar-vozes", "--idioma", "xx-XX"});
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_EQ(none.err, "Nenhuma voz para o idioma xx-XX\n");
}

// The key travels in the request's URL, which transport failures and service refusals
// must not show.
// A voice the service does not have is a wrong option value, for one text and a batch: the
// voice list is asked for only once the synthesis has failed.
TEST_F(CliGoogleTest, AVoiceTheServiceLacksIsAUsageError) {
    with_key_in_environment();
    write_text("lote.txt", "um\tum\ndois\tdois\n");
    // Both modes must end with this refusal and the usage hint, whatever else comes before it on
    // standard error.
    const std::string refusal =
        "vozelim-cli: a fonte google não tem a voz xx-XX-Nenhuma; veja as vozes com "
        "--listar-vozes\nUse \"vozelim-cli --help\" para ver as opções.\n";
    // Runs the same unknown voice once for a single text and once for a one-connection batch.
    for (const auto& more : {std::vector<std::string>{"oi"},
                             std::vector<std::string>{"--lote", "lote.txt", "--conexoes", "1"}}) {
        SCOPED_TRACE(more.front());
        std::vector<std::string> args = {"--fonte", "google", "--voz", "xx-XX-Nenhuma"};
        args.insert(args.end(), more.begin(), more.end());
        const auto result = cli(args);
        // Status 2: the service's INVALID_ARGUMENT for the voice is turned into a usage error, not
        // a synthesis failure.
        EXPECT_EQ(result.exit_status, 2) << result.err;
        EXPECT_THAT(result.err, ::testing::EndsWith(refusal));
        // Nothing is written beside the batch file, in either mode.
        EXPECT_THAT(files(), ElementsAre("lote.txt"));
    }
}

TEST_F(CliGoogleTest, KeyNeverInAnyOutput) {
    with_key_in_environment();
    // Every request, including the voice list, is refused with 403.
    server.set_handler([](const RecordedRequest&) {
        return ScriptedReply::json(
            403, "Forbidden",
            R"({"error": {"code": 403, "message": "API key not valid.", "status": "DENIED"}})");
    });
    const auto refused = cli({"--fonte", "google", "oi"});
    EXPECT_EQ(refused.exit_status, 1);
    // The service's own message is passed on; only the key must stay out.
    EXPECT_THAT(refused.err, HasSubstr("API key not valid."));

    // Listing voices meets the same refusal and also ends with status 1.
    const auto listing = cli({"--fonte", "google", "--listar-vozes"});
    EXPECT_EQ(listing.exit_status, 1);

    // Points the program at a port nothing listens on, so the request fails in transport rather
    // than with an HTTP answer.
    environment = test::with_variable(std::move(environment), "VOZELIM_GOOGLE_URL",
                                      "http://127.0.0.1:" + std::to_string(test::closed_port()));
    const auto unreachable = cli({"--fonte", "google", "--voz", "pt-BR-Standard-A", "oi"});
    EXPECT_EQ(unreachable.exit_status, 1);
    EXPECT_THAT(unreachable.err, Not(IsEmpty()));
    // The key check covers all three failure kinds: refusal of a synthesis, refusal of the list,
    // and an unreachable server.
    for (const auto* result : {&refused, &listing, &unreachable})
        EXPECT_THAT(result->err + result->out, Not(HasSubstr(kKey))) << result->err;
    // None of the three runs leaves a file.
    EXPECT_THAT(files(), IsEmpty());
}

}  // namespace
}  // namespace vozelim
