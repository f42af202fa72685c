#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_io.h"
#include "engines/google/google_tts_worker.h"
#include "net/http_client.h"
#include "support/event_wait.h"
#include "support/local_http_server.h"
#include "support/self_signed_tls.h"
#include "support/wav_builder.h"
#include "support/wine.h"

namespace vozelim::google {
namespace {

using test::LocalHttpServer;
using test::RecordedRequest;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Every character that could change a query's meaning, plus spaces and accents.
const char kKey[] = "AIza+b&c=d%2e f/?#ção";
// The worker's error text when api_key is missing or holds only whitespace, and a no-break space
// counts as whitespace here.
const char kMissingKey[] = "Informe a API key do Google Cloud TTS";

// A RIFF/WAVE file as Google sends LINEAR16, with a chunk before "data" so that its header
// is longer than 44 bytes.
QByteArray make_wav(int channels, int rate, const std::vector<std::int16_t>& samples) {
    using test::operator+;
    // Each sample goes in as two little-endian bytes. The last samples.size()*2 bytes of the
    // result are therefore exactly the data chunk, which tests compare against with right().
    test::Bytes data;
    for (const std::int16_t sample : samples)
        test::append_le(data, static_cast<std::uint16_t>(sample), 2);
    const test::Bytes file =
        test::riff(test::chunk("fmt ", test::fmt_body(1, channels, rate, 2)) +
                   test::chunk("LIST", test::text("INFO")) + test::chunk("data", data));
    return QByteArray(reinterpret_cast<const char*>(file.data()),
                      static_cast<qsizetype>(file.size()));
}

// Encodes a hand-built file whose header make_wav cannot produce, such as 8-bit samples or format
// code 3.
QByteArray base64_of(const test::Bytes& file) {
    return QByteArray(reinterpret_cast<const char*>(file.data()),
                      static_cast<qsizetype>(file.size()))
        .toBase64();
}

// audio_text is inserted without escaping, so a test can put JSON escapes, noise or broken Base64
// into the string.
QByteArray audio_answer(const QByteArray& audio_text) {
    return "{\"audioContent\": \"" + audio_text + "\"}";
}

struct WrittenWav {
    WavFormat format;
    QByteArray data;
};

// When the file cannot be opened, this records a failure and returns an empty WrittenWav. The
// test's later comparisons then fail instead of the test stopping.
WrittenWav read_wav(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no file at " << path;
        return {};
    }
    const QByteArray bytes = file.readAll();
    const WavView view =
        parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    return {view.format, QByteArray(reinterpret_cast<const char*>(view.data),
                                    static_cast<qsizetype>(view.data_size))};
}

class GoogleWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // The worker's thread ends before the server it talks to and Qt's own state go; the
    // deadline only bounds a hang.
    void TearDown() override { stop_worker(); }

    // The 60 s deadline only bounds a hang. The pointer is reset even if the wait timed out.
    void stop_worker() {
        if (worker) {
            EXPECT_TRUE(worker->quit_and_wait(std::chrono::seconds(60)));
        }
        worker.reset();
    }

    // Any running worker is stopped first, so a test can restart against another address. The same
    // timeout applies to both voice listing and synthesis.
    void start_worker(const QString& base, int timeout_ms = 5000) {
        stop_worker();
        GoogleSettings settings;
        settings.host = base.toStdString();
        settings.voices_timeout_ms = timeout_ms;
        settings.synthesis_timeout_ms = timeout_ms;
        worker = std::make_unique<GoogleTTSWorker>(events, settings);
    }
    void start_worker() { start_worker(server.base_url()); }

    // The next event, which must be an `Event`.
    template <typename Event>
    Event next() {
        return test::event_as<Event>(test::next_event(*events));
    }

    std::string path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    // A complete, valid synthesis request. Tests change or erase single fields to reach one
    // behaviour at a time, and "rid-1" is the id synthesis_error expects back.
    frame::Payload synthesis(const std::string& temp_path) const {
        return {{"purpose", std::string("save")},
                {"request_id", std::string("rid-1")},
                {"api_key", std::string(kKey)},
                {"text", std::string("Olá")},
                {"voice_name", std::string("pt-BR-Standard-A")},
                {"language_code", std::string("pt-BR")},
                {"sample_rate", 24000LL},
                {"temp_path", temp_path}};
    }

    // The failure of one synthesis, with the text it reports.
    std::string synthesis_error(const frame::Payload& payload) {
        // The next event must be an ErrorEvent for "rid-1". "AIza" is how kKey begins, so its
        // absence shows the key never leaks into error text.
        worker->submit("synthesize", payload);
        const auto event = next<frame::ErrorEvent>();
        EXPECT_EQ(event.request_id, std::optional<std::string>("rid-1"));
        const std::string error = event.error.value_or("");
        EXPECT_THAT(error, Not(HasSubstr("AIza"))) << error;
        return error;
    }

    QTemporaryDir folder;
    LocalHttpServer server;
    std::shared_ptr<engines::UiEventQueue> events = std::make_shared<engines::UiEventQueue>();
    std::unique_ptr<GoogleTTSWorker> worker;
};

void expect_key_sent_once(const RecordedRequest& request) {
    // query_values decodes the key parameter and must yield kKey exactly once. A raw query with no
    // "&" means the key's own "&" was percent-encoded and no other parameter was sent.
    EXPECT_THAT(request.query_values("key"), ElementsAre(QByteArray(kKey)));
    EXPECT_EQ(request.query.count('&'), 0) << request.query.toStdString();
}

// These cases show the voice-list rules. Entries are dropped when they are not objects, have no
// non-empty name, or have no non-empty language code. Empty or null codes inside a list are
// removed, and an empty or null gender becomes "N/D". Names keep their spaces, and an invalid byte
// becomes U+FFFD.
TEST_F(GoogleWorkerTest, VoiceListRequestAndTheRulesForItsEntries) {
    server.enqueue(ScriptedReply::json(200, "OK",
                                       R"({"voices": [
        {"languageCodes": ["pt-BR"], "name": "pt-BR-Standard-A", "ssmlGender": "FEMALE",
         "naturalSampleRateHertz": 24000},
        {"languageCodes": ["en-US", "", null, "en-GB"], "name": "en-US-X", "ssmlGender": ""},
        {"name": "no-language-codes", "ssmlGender": "MALE"},
        {"languageCodes": [], "name": "empty-language-codes"},
        {"languageCodes": [""], "name": "only-empty-codes"},
        {"languageCodes": ["pt-BR"], "name": ""},
        {"languageCodes": ["pt-BR"], "name": null},
        {"languageCodes": ["pt-BR"]},
        "not an object",
        {"languageCodes": ["de-DE"], "name": " spaced ", "ssmlGender": null},
        {"languageCodes": ["pt-PT"], "name": "voz-)"
                                       "\xff"
                                       R"(", "ssmlGender": "NEUTRAL"}
    ]})"));
    start_worker();
    // The key is padded with spaces and a tab. expect_key_sent_once still matches kKey exactly, so
    // the worker trims the key before sending it.
    worker->submit("voices", {{"api_key", "  " + std::string(kKey) + "\t"}});

    EXPECT_THAT(next<google::GoogleVoicesEvent>().voices,
                ElementsAre(GoogleVoiceInfo{"pt-BR-Standard-A", "FEMALE", {"pt-BR"}},
                            GoogleVoiceInfo{"en-US-X", "N/D", {"en-US", "en-GB"}},
                            GoogleVoiceInfo{" spaced ", "N/D", {"de-DE"}},
                            GoogleVoiceInfo{"voz-\xef\xbf\xbd", "NEUTRAL", {"pt-PT"}}));
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/voices");
    expect_key_sent_once(requests[0]);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].body, QByteArray());
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
}

// "voices" missing, null or an object, or the whole document an array: each gives an empty list
// rather than an error. Each request consumes the next enqueued reply in order.
TEST_F(GoogleWorkerTest, VoiceListWithoutItsArrayIsEmpty) {
    for (const char* body : {"{}", R"({"voices": null})", R"({"voices": {"a": 1}})", "[]"}) {
        server.enqueue(ScriptedReply::json(200, "OK", body));
    }
    start_worker();
    for (int i = 0; i < 4; ++i) {
        worker->submit("voices", {{"api_key", std::string(kKey)}});
        EXPECT_TRUE(next<google::GoogleVoicesEvent>().voices.empty()) << i;
    }
}

// The "preview" purpose is answered with a GooglePreviewEvent. The folders in the destination path
// do not exist yet, so the worker creates them. The text loses its leading space and no-break
// space and its trailing newline and space, and the voice and language are trimmed.
TEST_F(GoogleWorkerTest, SynthesisSendsTheExactBodyAndWritesTheWavsSamples) {
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768, 7};
    const QByteArray wav = make_wav(1, 24000, samples);
    server.enqueue(ScriptedReply::json(200, "OK", audio_answer(wav.toBase64())));
    start_worker();
    frame::Payload payload = synthesis(path("new/folders/out.wav"));
    payload["purpose"] = std::string("preview");
    payload["text"] = std::string(
        " \xc2\xa0"
        "Ação \"citada\" \\ barra\ttab\x01\nfim 😀\n ");
    payload["voice_name"] = std::string(" pt-BR-Wavenet-B ");
    payload["language_code"] = std::string(" pt-BR ");
    worker->submit("synthesize", payload);

    const auto event = next<google::GooglePreviewEvent>();
    EXPECT_EQ(event.request_id, std::optional<std::string>("rid-1"));
    EXPECT_TRUE(event.ok);
    EXPECT_EQ(event.temp_path, path("new/folders/out.wav"));
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/text:synthesize");
    expect_key_sent_once(requests[0]);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(requests[0].body.toStdString(),
              R"({"input": {"text": "A\u00e7\u00e3o \"citada\" \\ barra\ttab\u0001\nfim )"
              R"(\ud83d\ude00"}, "voice": {"languageCode": "pt-BR", "name": "pt-BR-Wavenet-B"}, )"
              R"("audioConfig": {"audioEncoding": "LINEAR16", "sampleRateHertz": 24000}})");

    const WrittenWav written = read_wav(path("new/folders/out.wav"));
    EXPECT_EQ(written.format.channels, 1);
    EXPECT_EQ(written.format.sample_width, 2);
    EXPECT_EQ(written.format.sample_rate, 24000);
    // The data is compared with the last 12 bytes of the sent file, so the LIST chunk before
    // "data" is not copied into the output.
    EXPECT_EQ(written.data, wav.right(static_cast<qsizetype>(samples.size() * 2)));
}

TEST_F(GoogleWorkerTest, NoiseInTheBase64IsSkippedAndTheAskedRateIsWritten) {
    const std::vector<std::int16_t> samples = {1, 2, -3, 32767};
    const QByteArray wav8k = make_wav(1, 8000, samples);
    // Noise inside the Base64 text and text after its padding are ignored.
    QByteArray audio_text = wav8k.toBase64();
    ASSERT_TRUE(audio_text.endsWith("=="));
    // Inside the JSON string the backslash and n form a newline escape. After parsing, the noise
    // is a newline, a space and an asterisk, none of which is a Base64 digit.
    audio_text.insert(2, "\\n *");
    // This follows the "==" padding that completes the last group, so decoding has already ended.
    audio_text += "trailing text";
    server.enqueue(ScriptedReply::json(200, "OK", audio_answer(audio_text)));
    for (int i = 0; i < 2; ++i) {
        server.enqueue(
            ScriptedReply::json(200, "OK", audio_answer(make_wav(1, 24000, samples).toBase64())));
    }
    start_worker();

    frame::Payload payload = synthesis(path("8k.wav"));
    payload["sample_rate"] = 8000LL;
    // Without "purpose" the worker reports a SavedEvent, as it does for "save".
    payload.erase("purpose");
    worker->submit("synthesize", payload);
    const auto event = next<frame::SavedEvent>();
    EXPECT_TRUE(event.ok);
    EXPECT_EQ(event.temp_path, path("8k.wav"));
    const WrittenWav written = read_wav(path("8k.wav"));
    EXPECT_EQ(written.format.sample_rate, 8000);
    EXPECT_EQ(written.format.channels, 1);
    EXPECT_EQ(written.format.sample_width, 2);
    EXPECT_EQ(written.data, wav8k.right(static_cast<qsizetype>(samples.size() * 2)));

    // A missing or zero rate asks for 24000 Hz.
    payload["sample_rate"] = 0LL;
    worker->submit("synthesize", payload);
    next<frame::SavedEvent>();
    payload.erase("sample_rate");
    worker->submit("synthesize", payload);
    next<frame::SavedEvent>();
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_THAT(requests[0].body.toStdString(), HasSubstr(R"("sampleRateHertz": 8000})"));
    EXPECT_THAT(requests[1].body.toStdString(), HasSubstr(R"("sampleRateHertz": 24000})"));
    EXPECT_THAT(requests[2].body.toStdString(), HasSubstr(R"("sampleRateHertz": 24000})"));
    // The second and third answers overwrite 8k.wav with 24000 Hz audio, so the file now reads
    // 24000.
    EXPECT_EQ(read_wav(path("8k.wav")).format.sample_rate, 24000);
}

// One synthesis per case consumes each reply in order, and never.wav must not exist afterwards. A
// 200 answer without a non-empty audioContent string, with unreadable JSON, incomplete Base64, or
// audio other than mono 16-bit WAV at the asked rate is reported as "Resposta inválida". Other
// statuses are reported as "HTTP", the status and the reason, with " - " and the body only when
// the body is not empty. In that body, invalid bytes become U+FFFD and the key becomes ***.
TEST_F(GoogleWorkerTest, UnusableAnswersAreReportedAndWriteNothing) {
    using test::operator+;
    const QByteArray forbidden =
        R"({"error": {"code": 403, "message": "Requests are blocked.", "status": "PERMISSION_DENIED"}})";
    const struct {
        ScriptedReply reply;
        std::string error;  // exact, or the beginning when `prefix`
        bool prefix;
    } cases[] = {
        {ScriptedReply::json(200, "OK", R"({"other": "member"})"),
         "Resposta inválida do Google TTS", false},
        {ScriptedReply::json(200, "OK", R"({"audioContent": ""})"),
         "Resposta inválida do Google TTS", false},
        {ScriptedReply::json(200, "OK", R"({"audioContent": null})"),
         "Resposta inválida do Google TTS", false},
        {ScriptedReply::json(200, "OK", audio_answer("QUJDR")),
         "Resposta inválida do Google TTS: Base64 incompleto", true},
        {ScriptedReply::json(200, "OK", "<html>no</html>"),
         "Resposta inválida do Google TTS: JSON ilegível (valor inválido na posição 1)", false},
        {ScriptedReply::json(200, "OK", R"({"audioContent": "QUJD")"),
         "Resposta inválida do Google TTS: JSON ilegível (texto sem aspas de fim na posição 23)",
         false},
        {ScriptedReply::json(200, "OK", ""), "Resposta inválida do Google TTS: JSON ilegível",
         true},
        {ScriptedReply::json(200, "OK", audio_answer(make_wav(2, 24000, {1, 2}).toBase64())),
         "Resposta inválida do Google TTS: áudio WAV com 2 canal(is) de 16 bits; esperado mono de "
         "16 bits",
         false},
        // Audio that is not the WAV asked for is not written as if it were.
        {ScriptedReply::json(200, "OK",
                             audio_answer(QByteArray("not audio, only 29 bytes text").toBase64())),
         "Resposta inválida do Google TTS: o áudio não é um arquivo WAV", false},
        {ScriptedReply::json(200, "OK", audio_answer(make_wav(1, 24000, {1}).left(20).toBase64())),
         "Resposta inválida do Google TTS: Arquivo WAV inválido", true},
        {ScriptedReply::json(
             200, "OK",
             audio_answer(base64_of(test::riff(test::chunk("fmt ", test::fmt_body(1, 1, 24000, 1)) +
                                               test::chunk("data", test::text("abcd")))))),
         "Resposta inválida do Google TTS: áudio WAV com 1 canal(is) de 8 bits; esperado mono de "
         "16 bits",
         false},
        {ScriptedReply::json(
             200, "OK",
             audio_answer(base64_of(test::riff(test::chunk("fmt ", test::fmt_body(3, 1, 24000, 4)) +
                                               test::chunk("data", test::text("abcd")))))),
         "Resposta inválida do Google TTS: Formato WAV não suportado", true},
        {ScriptedReply::json(200, "OK", audio_answer(make_wav(1, 16000, {1, 2, 3}).toBase64())),
         "Resposta inválida do Google TTS: áudio WAV a 16000 Hz; pedido a 24000 Hz", false},
        {ScriptedReply::json(200, "OK", audio_answer(make_wav(1, 1, {1, 2, 3}).toBase64())),
         "Resposta inválida do Google TTS: áudio WAV a 1 Hz; pedido a 24000 Hz", false},
        {ScriptedReply::json(403, "Forbidden", forbidden),
         "HTTP 403 Forbidden - " + forbidden.toStdString(), false},
        {ScriptedReply::json(500, "Internal Server Error", ""), "HTTP 500 Internal Server Error",
         false},
        {ScriptedReply::json(503, "", " down \n"), "HTTP 503 -  down \n", false},
        {ScriptedReply::json(400, "Bad Request", "bad \xff byte"),
         "HTTP 400 Bad Request - bad \xef\xbf\xbd byte", false},
        // An answer that echoes the key does not pass it on.
        {ScriptedReply::json(400, "Bad Request", QByteArray("key ") + kKey + " invalid"),
         "HTTP 400 Bad Request - key *** invalid", false},
    };
    // All replies are enqueued before the worker starts, and its single thread takes one per
    // request in order.
    for (const auto& c : cases)
        server.enqueue(c.reply);
    start_worker();
    for (const auto& c : cases) {
        const std::string error = synthesis_error(synthesis(path("never.wav")));
        if (c.prefix) {
            EXPECT_THAT(error, StartsWith(c.error));
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("never.wav"))));
}

// What the front end may act on: a failure that every request would meet stops a batch.
TEST_F(GoogleWorkerTest, FailuresSayWhetherEveryRequestWouldMeetThem) {
    // 403 PERMISSION_DENIED, a 400 with API_KEY_INVALID, and a bare 404 are AccessRefused; a 400
    // INVALID_ARGUMENT and a 500 are Other; a 429 is ServiceBusy.
    const struct {
        ScriptedReply reply;
        frame::FailureKind kind;
    } cases[] = {
        {ScriptedReply::json(403, "Forbidden", R"({"error": {"status": "PERMISSION_DENIED"}})"),
         frame::FailureKind::AccessRefused},
        {ScriptedReply::json(400, "Bad Request",
                             R"({"error": {"message": "API key not valid. Please pass a valid )"
                             R"(API key.", "details": [{"reason": "API_KEY_INVALID"}]}})"),
         frame::FailureKind::AccessRefused},
        {ScriptedReply::json(404, "Not Found", ""), frame::FailureKind::AccessRefused},
        {ScriptedReply::json(400, "Bad Request", R"({"error": {"status": "INVALID_ARGUMENT"}})"),
         frame::FailureKind::Other},
        {ScriptedReply::json(500, "Internal Server Error", ""), frame::FailureKind::Other},
        {ScriptedReply::json(429, "Too Many Requests", ""), frame::FailureKind::ServiceBusy},
    };
    for (const auto& c : cases)
        server.enqueue(c.reply);
    start_worker();
    for (const auto& c : cases) {
        worker->submit("synthesize", synthesis(path("never.wav")));
        EXPECT_EQ(next<frame::ErrorEvent>().failure, c.kind) << c.reply.status;
    }
    // A restart against a closed port gets a refused connection, which is reported as Unreachable.
    start_worker(QStringLiteral("http://127.0.0.1:%1").arg(test::closed_port()));
    worker->submit("synthesize", synthesis(path("never.wav")));
    EXPECT_EQ(next<frame::ErrorEvent>().failure, frame::FailureKind::Unreachable);
}

TEST_F(GoogleWorkerTest, ALongErrorBodyIsCutAfter300Characters) {
    // Two-byte characters, so that a cut counted in bytes would fall inside one.
    const std::string body = std::string(299, 'a') + "çãé" + std::string(5000, 'x');
    server.enqueue(ScriptedReply::json(400, "Bad Request", QByteArray::fromStdString(body)));
    const std::string exact(300, 'b');
    server.enqueue(ScriptedReply::json(400, "Bad Request", QByteArray::fromStdString(exact)));
    start_worker();
    EXPECT_EQ(synthesis_error(synthesis(path("never.wav"))),
              "HTTP 400 Bad Request - " + std::string(299, 'a') + "ç…");
    EXPECT_EQ(synthesis_error(synthesis(path("never.wav"))), "HTTP 400 Bad Request - " + exact);
}

// Each form of the key must be masked: JSON escapes in either hex case, an escaped slash, an
// escaped plain letter, URL encoding in either case with %20 or + for the space, and the raw key.
TEST_F(GoogleWorkerTest, AKeyEchoedInAnyFormIsMasked) {
    // kKey is "AIza+b&c=d%2e f/?#ção".
    const char* const bodies[] = {
        R"({"error": {"message": "bad key AIza+b&c=d%2e f\/?#\u00e7\u00e3o here"}})",
        R"({"error": {"message": "bad key AIza+b&c=d%2e f/?#\u00E7\u00E3o here"}})",
        R"({"error": {"message": "bad key \u0041Iza\u002bb&c=d%2e f\/?#\u00e7ão here"}})",
        "bad key AIza%2Bb%26c%3Dd%252e%20f%2F%3F%23%C3%A7%C3%A3o here",
        "bad key AIza%2bb%26c%3dd%252e+f%2f%3f%23%c3%a7%c3%a3o here",
        "bad key AIza+b&c=d%2e f/?#ção here",
    };
    for (const char* body : bodies)
        server.enqueue(ScriptedReply::json(400, "Bad Request", body));
    // A key with a character beyond U+FFFF, escaped as its surrogate pair.
    server.enqueue(ScriptedReply::json(
        400, "Bad Request", R"({"error": {"message": "bad key k\/\ud83d\ude00Y here"}})"));
    // Echoed raw in the reason phrase, which Qt reads as Latin-1.
    server.enqueue(ScriptedReply::json(400, QByteArray("Bad ") + kKey, "{}"));
    start_worker();
    for (const char* body : bodies) {
        const std::string error = synthesis_error(synthesis(path("never.wav")));
        EXPECT_THAT(error, HasSubstr("bad key *** here")) << body;
    }
    frame::Payload emoji = synthesis(path("never.wav"));
    // This key holds U+1F600, which matches the surrogate-pair escape in the enqueued body. The
    // whole error is compared, so the mask covers exactly the key and nothing around it.
    emoji["api_key"] = std::string("k/\xf0\x9f\x98\x80Y");
    EXPECT_EQ(synthesis_error(emoji),
              R"(HTTP 400 Bad Request - {"error": {"message": "bad key *** here"}})");
    // The last reply puts the raw key in the reason phrase, which is masked too, leaving "Bad
    // ***".
    const std::string reason = synthesis_error(synthesis(path("never.wav")));
    EXPECT_EQ(reason, "HTTP 400 Bad *** - {}");
}

TEST_F(GoogleWorkerTest, AnAnswerPastItsBoundIsRefused) {
    // Declared far beyond the bound: refused before any of it is read.
    ScriptedReply huge = ScriptedReply::json(200, "OK", "{\"audioContent\": \"AAAA");
    // The declared Content-Length is one byte past kMaxAudioBodyBytes. The second reply, for the
    // voice list, is one byte past kMaxTextBodyBytes. The messages name 64 MiB and 1 MiB, so
    // synthesis and voice listing have different bounds.
    huge.headers.append({"Content-Length", QByteArray::number(net::kMaxAudioBodyBytes + 1)});
    server.enqueue(huge);
    server.enqueue(ScriptedReply::json(200, "OK", QByteArray(net::kMaxTextBodyBytes + 1, ' ')));
    start_worker();
    EXPECT_EQ(synthesis_error(synthesis(path("never.wav"))),
              "Resposta inválida do Google TTS: mais de 64 MiB recebidos de 127.0.0.1");
    worker->submit("voices", {{"api_key", std::string(kKey)}});
    EXPECT_EQ(next<frame::ErrorEvent>().error,
              "Resposta inválida do Google TTS: mais de 1 MiB recebidos de 127.0.0.1");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("never.wav"))));
    EXPECT_EQ(server.requests().size(), 2u);  // a refused answer is not asked for again
}

// The service's limit on a request's text, in bytes of the text itself.
constexpr int kServiceTextLimit = 5000;

// A stand-in of the service that enforces its text limit and answers each request with a
// WAV at the asked rate whose samples are the request's number and its text's size; number
// 0 is a failure.
ScriptedReply limited_service(const RecordedRequest& request, int number) {
    // The text is read back out of the JSON body, so the limit applies to the UTF-8 bytes of the
    // text rather than to its escaped length in the request.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QByteArray text = body.value("input").toObject().value("text").toString().toUtf8();
    if (text.size() > kServiceTextLimit) {
        return ScriptedReply::json(
            400, "Bad Request",
            R"({"error": {"code": 400, "message": "Either `input.text` or `input.ssml` is )"
            R"(longer than the limit of 5000 bytes."}})");
    }
    if (number == 0)
        return ScriptedReply::json(500, "Internal Server Error", "{}");
    // The samples are the request's number and the piece's byte size, so each piece identifies
    // itself in the joined file.
    const int rate = body.value("audioConfig").toObject().value("sampleRateHertz").toInt();
    const std::vector<std::int16_t> samples = {static_cast<std::int16_t>(number),
                                               static_cast<std::int16_t>(text.size())};
    return ScriptedReply::json(200, "OK", audio_answer(make_wav(1, rate, samples).toBase64()));
}

// Each "ação é" plus its space is 10 bytes, so line stops at exactly 4000 bytes after 400
// repetitions. Two lines cannot share a 5000-byte piece, so each line is its own request. run is 1
// + 3000*2 = 6001 bytes. Cutting at 5000 would split a "ç", so the first piece is 4999 bytes ("a"
// and 2499 "ç") and the second is 1002.
TEST_F(GoogleWorkerTest, ALongTextIsAskedForInPiecesJoinedIntoOneFile) {
    // Two-byte characters throughout: their JSON escapes take six bytes, but the limit is on
    // the text. The run without spaces is cut between two characters.
    std::string line;
    while (line.size() < 4000)
        line += "ação é ";
    std::string run = "a";
    for (int i = 0; i < 3000; ++i)
        run += "ç";
    const std::string text = line + "\n" + line + "\n" + line + "\n" + run;
    // Each line ends with a space that is trimmed from its piece, so the service sees 3999 bytes.
    const auto line_size = static_cast<std::int16_t>(line.size() - 1);  // trimmed
    const std::vector<std::int16_t> sizes = {line_size, line_size, line_size, 4999,
                                             static_cast<std::int16_t>(run.size() - 4999)};
    // For piece i the expected samples are i+1 (its request number) and its size, as little-endian
    // pairs. Matching this exactly shows the pieces were requested and joined in order.
    QByteArray expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (const std::int16_t sample : {static_cast<std::int16_t>(i + 1), sizes[i]}) {
            expected.append(static_cast<char>(sample & 0xFF));
            expected.append(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    std::atomic<int> count{0};
    server.set_handler(
        [&count](const RecordedRequest& request) { return limited_service(request, ++count); });
    start_worker();
    // count is reset so that each purpose's requests are numbered from 1 again.
    for (const std::string purpose : {"preview", "save"}) {
        count = 0;
        frame::Payload payload = synthesis(path(purpose + ".wav"));
        payload["purpose"] = purpose;
        payload["text"] = text;
        payload["sample_rate"] = 16000LL;
        worker->submit("synthesize", payload);
        const auto event = test::next_event(*events);
        ASSERT_TRUE(event);
        ASSERT_EQ(test::describe(*event), (purpose == "preview" ? "google_preview id=rid-1 ok path="
                                                                : "saved id=rid-1 ok path=") +
                                              path(purpose + ".wav"));
        const WrittenWav written = read_wav(path(purpose + ".wav"));
        EXPECT_EQ(written.format.sample_rate, 16000);
        EXPECT_EQ(written.data, expected) << purpose;
    }
    const std::vector<RecordedRequest> requests = server.requests();
    // Two purposes times five pieces each gives 10 requests, all at the asked 16000 Hz.
    ASSERT_EQ(requests.size(), 2 * sizes.size());
    for (const RecordedRequest& request : requests)
        EXPECT_THAT(request.body.toStdString(), HasSubstr(R"("sampleRateHertz": 16000})"));
}

TEST_F(GoogleWorkerTest, AFailedPieceFailsTheWholeRequest) {
    std::string text;
    // "palavra " is 8 bytes, so the text reaches exactly 15000 bytes and needs at least three
    // pieces.
    while (text.size() < 3 * kServiceTextLimit)
        text += "palavra ";
    std::atomic<int> count{0};
    server.set_handler([&count](const RecordedRequest& request) {
        const int number = ++count;
        return limited_service(request, number == 3 ? 0 : number);
    });
    start_worker();
    // temp.wav is created empty beforehand. Its size of 0 afterwards shows that no audio from the
    // pieces that succeeded was written.
    QFile temp(QString::fromStdString(path("temp.wav")));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.close();
    frame::Payload payload = synthesis(path("temp.wav"));
    payload["text"] = text;
    EXPECT_EQ(synthesis_error(payload), "HTTP 500 Internal Server Error - {}");
    // The third request fails with 500, and no fourth request is made after it.
    EXPECT_EQ(count.load(), 3);
    EXPECT_EQ(QFileInfo(temp.fileName()).size(), 0);
}

// Each connection a thread of its own: as many requests as connections are answered at
// once, and a service that serves fewer at once refuses the rest as busy (429).
TEST_F(GoogleWorkerTest, SeveralConnectionsSpeakAtOnceAndARequestLimitIsABusyRefusal) {
    const QByteArray answer =
        audio_answer(make_wav(1, 24000, std::vector<std::int16_t>(480, 100)).toBase64());
    server.set_handler(
        [answer](const RecordedRequest&) { return ScriptedReply::json(200, "OK", answer); });
    // Each answer is held for 300 ms, so the three requests overlap.
    server.set_latency(300);
    // With limit 0 all three requests are saved. With 2, the server refuses the third overlapping
    // request with 429, which the worker reports as busy.
    for (const int limit : {0, 2}) {
        server.set_request_limit(limit);
        GoogleSettings settings;
        settings.host = server.base_url().toStdString();
        // The 3 gives this worker three connections, each on its own thread.
        worker = std::make_unique<GoogleTTSWorker>(events, settings, 3);
        for (int i = 0; i < 3; ++i) {
            frame::Payload payload =
                synthesis(path("l" + std::to_string(limit) + "_" + std::to_string(i) + ".wav"));
            worker->submit("synthesize", payload);
        }
        const test::AnswerTally answers = test::tally_answers(*events, 3);
        EXPECT_EQ(answers.saved, limit == 0 ? 3 : 2) << limit;
        EXPECT_EQ(answers.busy, limit == 0 ? 0 : 1) << limit;
        // quit ends this round's threads before the pointer is replaced by the next round's
        // worker.
        worker->submit("quit");
    }
    // A peak of 3 in flight shows the requests overlapped. Exactly one refusal came from the
    // limit-2 round.
    EXPECT_EQ(server.peak_in_flight(), 3);
    EXPECT_EQ(server.refused_for_limit(), 1);
}

TEST_F(GoogleWorkerTest, FailedVoiceListIsAnErrorWithoutRequestId) {
    // A voice-list failure has no request_id to echo and keeps the body in full.
    server.enqueue(ScriptedReply::json(403, "Forbidden", R"({"error": {"code": 403}})"));
    start_worker();
    worker->submit("voices", {{"api_key", std::string(kKey)}});
    const auto event = next<frame::ErrorEvent>();
    EXPECT_FALSE(event.request_id.has_value());
    EXPECT_EQ(event.error, R"(HTTP 403 Forbidden - {"error": {"code": 403}})");
}

TEST_F(GoogleWorkerTest, ServerThatNeverAnswersTimesOut) {
    // The hanging reply never answers. With the 300 ms timeout, synthesis and voice listing both
    // give the same time-out message.
    server.set_handler([](const RecordedRequest&) { return ScriptedReply::hang(); });
    start_worker(server.base_url(), 300);
    EXPECT_EQ(synthesis_error(synthesis(path("late.wav"))),
              "Tempo esgotado aguardando o Google TTS");
    worker->submit("voices", {{"api_key", std::string(kKey)}});
    EXPECT_EQ(next<frame::ErrorEvent>().error, "Tempo esgotado aguardando o Google TTS");
}

TEST_F(GoogleWorkerTest, UnreachableServiceIsANetworkFailure) {
    // A closed port is a refused connection, and the message names the host.
    start_worker(QStringLiteral("http://127.0.0.1:%1").arg(test::closed_port()));
    EXPECT_EQ(synthesis_error(synthesis(path("x.wav"))),
              "Falha de rede: conexão recusada por 127.0.0.1");
    worker->submit("voices", {{"api_key", std::string(kKey)}});
    EXPECT_EQ(next<frame::ErrorEvent>().error, "Falha de rede: conexão recusada por 127.0.0.1");
}

TEST_F(GoogleWorkerTest, UntrustedCertificateIsANetworkFailure) {
    if (test::under_wine())
        GTEST_SKIP() << test::kWineUntrustedTls;
    // The self-signed certificate fails the TLS handshake, so the server records no request. Under
    // Wine the test is skipped.
    LocalHttpServer tls_server(test::self_signed_tls());
    start_worker(tls_server.base_url());
    EXPECT_THAT(synthesis_error(synthesis(path("x.wav"))),
                StartsWith("Falha de rede: falha de TLS com 127.0.0.1"));
    EXPECT_TRUE(tls_server.requests().empty());
}

TEST_F(GoogleWorkerTest, UnwritableDestinationReportsItsDescription) {
    server.enqueue(
        ScriptedReply::json(200, "OK", audio_answer(make_wav(1, 24000, {1, 2}).toBase64())));
    // A regular file named a-file blocks creating the directory a-file/sub. The error must
    // describe the file-system failure rather than an invalid answer.
    QFile blocker(QString::fromStdString(path("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start_worker();
    const std::string error = synthesis_error(synthesis(path("a-file/sub/out.wav")));
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(error, Not(HasSubstr("Resposta")));
}

// Invalid requests are refused before any connection is made, which connection_count 0 confirms at
// the end. A key of only spaces, tabs and a no-break space is missing, and so is an absent
// api_key.
TEST_F(GoogleWorkerTest, RequestsThatCannotBeMadeAreRefusedWithoutTraffic) {
    start_worker();
    worker->submit("voices", {{"api_key", std::string(" \t\xc2\xa0 ")}});
    EXPECT_EQ(next<google::GoogleErrorEvent>().error, kMissingKey);
    worker->submit("voices");
    next<google::GoogleErrorEvent>();

    const struct {
        const char* field;
        frame::Value value;
        std::string error;
    } refusals[] = {
        {"api_key", std::string("   "), kMissingKey},
        {"text", std::string(" \n "), "Texto vazio"},
        {"voice_name", std::string(" "), "Selecione idioma e voz"},
        {"language_code", std::string(""), "Selecione idioma e voz"},
        {"temp_path", std::string(""), "Caminho temporário inválido"},
    };
    for (const auto& r : refusals) {
        frame::Payload payload = synthesis(path("x.wav"));
        payload[r.field] = r.value;
        EXPECT_EQ(synthesis_error(payload), r.error) << r.field;
    }
    // The key is checked first.
    frame::Payload nothing = {{"request_id", std::string("rid-1")}};
    // With every field missing, the key is the first check, so its message is the one reported.
    EXPECT_EQ(synthesis_error(nothing), kMissingKey);

    // The unknown-command error carries no request_id, even though one was given.
    worker->submit("speak", {{"request_id", std::string("rid-2")}});
    const auto unknown = next<frame::ErrorEvent>();
    EXPECT_EQ(unknown.error, "Comando inválido: speak");
    EXPECT_FALSE(unknown.request_id.has_value());
    EXPECT_EQ(server.connection_count(), 0);
}

}  // namespace
}  // namespace vozelim::google
