/*
 * Runs the Edge TTS worker end to end against a local fake service. Each test sets up
 * FakeEdgeService (turn scripts, clock offset, refusals, voice-list body), starts an EdgeTTSWorker
 * on a shared UI event queue, and submits "synthesize" or "voices". It then takes the next event
 * from the queue and checks it against what the fake recorded: handshakes, sessions with their
 * messages, and voice-list requests. The fixture points temporary files at a private folder so
 * leftover MP3s can be counted, zeroes the process-wide clock correction, and stops the worker
 * before the fake is destroyed. Audio is verified by parsing the WAV written and counting its
 * frames against the fake's tone length.
 */
#include "engines/edge/edge_tts_worker.h"

#include <gmock/gmock.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "audio/wav_io.h"
#include "engines/edge/edge_protocol.h"
#include "support/event_wait.h"
#include "support/fake_edge_service.h"
#include "support/full_match.h"
#include "support/self_signed_tls.h"
#include "support/temp_dir_env.h"

namespace vozelim::edge {
namespace {

using test::FakeEdgeService;
using test::FullyMatches;
using test::TurnScript;
using ::testing::HasSubstr;

// Voice id sent with every fixture request; the SSML check expects the worker to turn it into the
// long voice name inside the voice element.
const char* const kVoice = "pt-BR-FranciscaNeural";
// Request id every fixture synthesize carries; saved and error events must echo it back unchanged.
const char* const kRequestId = "6f1c2b7e-0d4a-4c55-9a0e-2b8f3f1f9e01";

// A parsed WAV's format and its length in frames, where one frame holds one sample for every
// channel.
struct WavInfo {
    WavFormat format;
    std::size_t frames = 0;
};

// Uses EXPECT rather than ASSERT on the open, so a missing file is reported and the test carries
// on with the empty bytes read.
WavInfo read_wav(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    const WavView view =
        parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    // Frames are data bytes divided by bytes per frame; for example, 24000 data bytes of mono
    // 16-bit audio give 24000 / (1 * 2) = 12000 frames.
    return {view.format, view.data_size / static_cast<std::size_t>(view.format.channels *
                                                                   view.format.sample_width)};
}

// The one MP3 tone of the fake lasts 0.5 s at 24000 Hz; decoding adds the encoder's delay
// and padding.
void expect_tone_frames(std::size_t frames, int tones) {
    // One tone is 0.5 s * 24000 Hz = 12000 frames, so each tone may be 200 frames short or up to
    // 2500 over; for three chunks the range is 35400 to 43500.
    EXPECT_GE(frames, static_cast<std::size_t>(tones * 11800));
    EXPECT_LE(frames, static_cast<std::size_t>(tones * 14500));
}

// Fixture shared by every test, including the TLS subclass. `service` and `events` are declared
// before `_worker`, and TearDown also stops the worker early, so the worker never outlives the
// fake or the queue it posts to.
class EdgeWorkerTest : public ::testing::Test {
  protected:
    // Calls ASSERT inside SetUp, so a temporary folder that cannot be made ends the test before
    // any worker starts.
    void SetUp() override {
        // Made first, so that the tones live outside the test's temporary folder.
        test::test_mp3(1);
        // The argument is the channel count: the stereo test uses test_mp3(2) and expects two
        // channels in the WAV.
        test::test_mp3(2);
        ASSERT_TRUE(_output.isValid());
        _temp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(_temp->isValid());
        // TempDirEnv gets the same folder that mp3_files_left lists, so the leftover-MP3 checks
        // look where the worker's temporary files are expected to land.
        _temp_env = std::make_unique<test::TempDirEnv>(_temp->path());
        // The correction is process-wide and learned by the clock-skew tests; zeroing it keeps one
        // test's learned offset out of the next.
        set_edge_clock_correction(0);
    }

    // The worker's thread ends before the services it talks to and Qt's own state go; the
    // deadline only bounds a hang.
    void TearDown() override {
        // Stops the worker before the temporary-folder environment is undone, so no request still
        // running sees the folder change.
        stop_worker();
        _temp_env.reset();
    }

    // quit_and_wait must report success within the deadline, but the worker is released either way
    // so later tests start clean.
    void stop_worker() {
        if (_worker) {
            EXPECT_TRUE(_worker->quit_and_wait(std::chrono::seconds(60)));
        }
        _worker.reset();
    }

    // Any previous worker is stopped first, so only one worker posts to `events` at a time.
    void start(EdgeWorkerOptions options) {
        stop_worker();
        // `_connections` is read only here, so tests that change it must do so before calling
        // start.
        _worker = std::make_unique<EdgeTTSWorker>(events, std::move(options), _connections);
    }

    // Default options: only the client settings are pointed at the fake; everything else keeps the
    // worker's defaults.
    void start() {
        EdgeWorkerOptions options;
        options.client = service.client_settings();
        start(std::move(options));
    }

    // The next event, which must be an `Event`.
    template <typename Event>
    Event next() {
        // Events come off the shared queue in the order the worker posted them, so tests read
        // answers in submission order.
        return test::event_as<Event>(test::next_event(*events));
    }

    // The nested folders do not exist before a request, so a saved event here also shows the
    // worker creating the missing parent folders.
    QString wav_path() const { return _output.filePath("out/nested/result.wav"); }

    void synthesize(const std::string& text, const std::string& rate = "+0%",
                    const std::string& volume = "+0%") {
        // Rate and volume default to "+0%"; the stereo test passes blank values to check that they
        // become the same.
        _worker->submit("synthesize", {{"request_id", kRequestId},
                                       {"text", text},
                                       {"voice_id", kVoice},
                                       {"rate", rate},
                                       {"volume", volume},
                                       {"temp_path", wav_path().toStdString()}});
    }

    // Lists only top-level *.mp3 files in the fixture's temporary folder, which is where the
    // worker's intermediate MP3s should end up and be removed from.
    QStringList mp3_files_left() const {
        return QDir(_temp->path()).entryList({"*.mp3"}, QDir::Files);
    }

    // A failure answered for the request, with nothing left behind.
    void expect_clean_failure(const frame::ErrorEvent& event, const std::string& error_part) {
        // Checks the error names this fixture's request, contains the expected wording, and left
        // neither a temporary MP3 nor a partial WAV.
        EXPECT_EQ(event.request_id, kRequestId);
        EXPECT_THAT(event.error.value_or(""), HasSubstr(error_part));
        EXPECT_THAT(mp3_files_left(), ::testing::IsEmpty());
        EXPECT_FALSE(QFile::exists(wav_path()));
    }

    void expect_saved(const frame::SavedEvent& event) {
        // A saved event must report ok, point at the requested WAV path, and leave no temporary
        // MP3 behind.
        EXPECT_EQ(event.request_id, kRequestId);
        EXPECT_TRUE(event.ok);
        EXPECT_EQ(event.temp_path, wav_path().toStdString());
        EXPECT_THAT(mp3_files_left(), ::testing::IsEmpty());
    }

    FakeEdgeService service;
    std::shared_ptr<engines::UiEventQueue> events = std::make_shared<engines::UiEventQueue>();

    QTemporaryDir _output;

  private:
    std::unique_ptr<QTemporaryDir> _temp;
    std::unique_ptr<test::TempDirEnv> _temp_env;
    std::unique_ptr<EdgeTTSWorker> _worker;

  protected:
    // Number of worker connections passed at construction; one by default, raised to three by the
    // concurrency test.
    std::size_t _connections = 1;
    EdgeTTSWorker& worker() { return *_worker; }
};

// The text inside the prosody element of an SSML message.
std::string ssml_text(const QString& message) {
    // Starts just after the '>' that closes the first "<prosody " tag; for "<prosody
    // rate='+0%'>Hi</prosody>" the result is "Hi".
    const qsizetype from = message.indexOf('>', message.indexOf("<prosody ")) + 1;
    return message.mid(from, message.indexOf("</prosody>") - from).toStdString();
}

TEST_F(EdgeWorkerTest, SpeaksMonoTextIntoAWavAndSendsWhatTheServiceExpects) {
    start();
    // Padded text with markup characters and a \x01 control character, plus a padded rate. The
    // expected SSML below trims the ends, escapes <, >, & and ', turns the control character into
    // a space, and trims the rate to +10%.
    synthesize("  Olá <mundo> & 'amigos'\x01!  ", " +10% ", "-5%");
    expect_saved(next<frame::SavedEvent>());
    const WavInfo wav = read_wav(wav_path());
    EXPECT_EQ(wav.format.channels, 1);
    EXPECT_EQ(wav.format.sample_rate, 24000);
    EXPECT_EQ(wav.format.sample_width, 2);
    expect_tone_frames(wav.frames, 1);

    // A single request opens exactly one connection, whose handshake and messages are checked
    // below.
    ASSERT_EQ(service.sessions.size(), 1u);
    const test::RecordedRequest& handshake = service.sessions[0].handshake;
    EXPECT_EQ(handshake.path, "/consumer/speech/synthesize/readaloud/edge/v1");
    EXPECT_EQ(handshake.query_value("TrustedClientToken"), "6A5AA1D4EAFF4E9FB37E23D68491D6F4");
    EXPECT_THAT(handshake.query_value("ConnectionId").toStdString(), FullyMatches("[0-9a-f]{32}"));
    // The token is checked only for its length and, through the fake, for being valid at the
    // current time.
    const QString token = handshake.query_value("Sec-MS-GEC");
    EXPECT_EQ(token.size(), 81);
    EXPECT_TRUE(service.token_is_current(token)) << token.toStdString();
    EXPECT_EQ(handshake.query_value("Sec-MS-GEC-Version"), "2-143.0.3650.75");
    EXPECT_EQ(handshake.header("Origin"), "chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold");
    EXPECT_EQ(handshake.header("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/143.0.0.0 Safari/537.36 Edg/143.0.0.0");
    EXPECT_EQ(handshake.header("Pragma"), "no-cache");
    EXPECT_EQ(handshake.header("Cache-Control"), "no-cache");
    EXPECT_EQ(handshake.header("Accept-Language"), "en-US,en;q=0.9");
    // The cookie must be exactly "muid=" followed by 32 upper-case hex digits and a semicolon.
    EXPECT_THAT(handshake.header("Cookie").value_or("").toStdString(),
                FullyMatches("muid=[0-9A-F]{32};"));

    const QStringList& messages = service.sessions[0].messages;
    // One connection's first request sends exactly two messages: the speech configuration, then
    // the SSML.
    ASSERT_EQ(messages.size(), 2);
    const QString date_pattern =
        "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT\\+0000 "
        "\\(Coordinated Universal Time\\)";
    EXPECT_TRUE(QRegularExpression(
                    "\\AX-Timestamp:" + date_pattern +
                    "\r\nContent-Type:application/json; charset=utf-8\r\nPath:speech.config\r\n\r\n"
                    "\\{\"context\":\\{\"synthesis\":\\{\"audio\":\\{\"metadataoptions\":\\{"
                    "\"sentenceBoundaryEnabled\":\"true\",\"wordBoundaryEnabled\":\"false\"\\},"
                    "\"outputFormat\":\"audio-24khz-48kbitrate-mono-mp3\"\\}\\}\\}\\}\r\n\\z")
                    .match(messages[0])
                    .hasMatch())
        << messages[0].toStdString();
    // Unlike the configuration message, the SSML message's timestamp carries a trailing "Z" after
    // the date pattern.
    EXPECT_TRUE(
        QRegularExpression(
            "\\AX-RequestId:[0-9a-f]{32}\r\nContent-Type:application/ssml\\+xml\r\nX-Timestamp:" +
            date_pattern + "Z\r\nPath:ssml\r\n\r\n")
            .match(messages[1])
            .hasMatch())
        << messages[1].toStdString();
    EXPECT_TRUE(messages[1].endsWith(
        "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'>"
        "<voice name='Microsoft Server Speech Text to Speech Voice (pt-BR, FranciscaNeural)'>"
        "<prosody pitch='+0Hz' rate='+10%' volume='-5%'>"
        "Olá &lt;mundo&gt; &amp; &apos;amigos&apos; !</prosody></voice></speak>"))
        << messages[1].toStdString();
}

TEST_F(EdgeWorkerTest, StereoAudioKeepsItsChannelsAndEmptyProsodyBecomesZero) {
    service.default_turn.mp3 = test::test_mp3(2);
    // frame_bytes limits how much MP3 the fake puts in one frame, so the stereo tone arrives over
    // several frames that the worker must join.
    service.default_turn.frame_bytes = 700;
    start();
    // An empty rate and a whitespace-only volume both become "+0%" in the prosody element.
    synthesize("Bom dia", "", "  ");
    expect_saved(next<frame::SavedEvent>());
    const WavInfo wav = read_wav(wav_path());
    EXPECT_EQ(wav.format.channels, 2);
    EXPECT_EQ(wav.format.sample_rate, 24000);
    expect_tone_frames(wav.frames, 1);
    ASSERT_EQ(service.sessions.size(), 1u);
    EXPECT_THAT(service.sessions[0].messages.value(1).toStdString(),
                HasSubstr("<prosody pitch='+0Hz' rate='+0%' volume='+0%'>Bom dia</prosody>"));
}

TEST_F(EdgeWorkerTest, LongTextGoesInChunksWhoseAudioFollowsInOrder) {
    std::string text;
    // Each line adds characters that need escaping, so the escaped text is longer than the 9000
    // bytes built here and must be split into several chunks.
    while (text.size() < 9000)
        text += "Frase número " + std::to_string(text.size()) + " com <marcas> & \"aspas\".\n";
    start();
    synthesize(text);
    expect_saved(next<frame::SavedEvent>());

    // The expected text comes from the same preparation and chunking helpers the worker uses, so
    // the test checks how chunks are sent rather than redoing the split.
    const std::string escaped = edge::prepare_text(text);
    std::string spoken;
    const std::size_t chunks = edge::service_chunks(escaped).size();
    ASSERT_GE(chunks, 3u);
    // One connection takes the chunks one after the other.
    ASSERT_EQ(service.sessions.size(), 1u);
    const QStringList& messages = service.sessions[0].messages;
    // One configuration message plus one SSML message per chunk, all on the same connection.
    ASSERT_EQ(static_cast<std::size_t>(messages.size()), chunks + 1);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Path:speech.config"));
    for (qsizetype i = 1; i < messages.size(); ++i) {
        const std::string chunk = ssml_text(messages[i]);
        EXPECT_LE(chunk.size(), edge::kMaxChunkBytes);
        EXPECT_FALSE(chunk.empty());
        // The newline at each cut is not sent with the chunk, so it is added back here to rebuild
        // the escaped text.
        spoken += chunk + "\n";
    }
    EXPECT_EQ(spoken, escaped);  // every cut fell on a newline
    // Each chunk is answered with one tone, so the WAV must hold the frames of `chunks` tones
    // joined in order.
    expect_tone_frames(read_wav(wav_path()).frames, static_cast<int>(chunks));
}

// The request ids of a connection's SSML messages.
std::vector<std::string> ssml_request_ids(const test::EdgeSession& session) {
    std::vector<std::string> ids;
    for (const QString& message : session.messages) {
        const edge::TextFrame frame = edge::parse_text_frame(message.toStdString());
        if (frame.path() == "ssml")
            ids.push_back(frame.headers.at("x-requestid"));
    }
    return ids;
}

TEST_F(EdgeWorkerTest, OneConnectionServesRequestAfterRequestUntilTheServiceClosesIt) {
    start();
    // Every call uses the same kRequestId, yet the ids sent to the service must differ, so the
    // service's request id is generated for each request.
    for (int i = 0; i < 3; ++i) {
        synthesize("Olá " + std::to_string(i));
        expect_saved(next<frame::SavedEvent>());
    }
    ASSERT_EQ(service.sessions.size(), 1u);
    EXPECT_EQ(service.handshakes.size(), 1u);
    const auto ids = ssml_request_ids(service.sessions[0]);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // The speech configuration is sent once per connection, not once per request.
    EXPECT_EQ(service.sessions[0].messages.filter("Path:speech.config").size(), 1);

    // An idle connection the service let go is replaced, without a failure.
    service.close_connections();
    // Gives the worker time to see the close before the next request, so the replacement path is
    // tested rather than a race.
    test::spin_events(100);
    synthesize("De novo");
    expect_saved(next<frame::SavedEvent>());
    // The replacement opens a second session that carries only the new request.
    ASSERT_EQ(service.sessions.size(), 2u);
    EXPECT_EQ(ssml_request_ids(service.sessions[1]).size(), 1u);
    expect_tone_frames(read_wav(wav_path()).frames, 1);
}

// Each connection a thread of its own: as many requests as connections are answered at
// once, and a service that allows fewer connections refuses the rest as busy.
TEST_F(EdgeWorkerTest, SeveralConnectionsSpeakAtOnceAndAConnectionLimitIsABusyRefusal) {
    // The delay keeps the three requests in flight together, so peak_open_connections measures
    // real concurrency.
    service.latency_ms = 300;
    // A limit of 0 lets all three connections open; a limit of 2 makes the third request end as
    // busy.
    for (const int limit : {0, 2}) {
        service.connection_limit = limit;
        service.peak_open_connections = 0;
        EdgeWorkerOptions options;
        options.client = service.client_settings();
        // Set before start, because the connection count is read only when the worker is built.
        _connections = 3;
        start(std::move(options));
        for (int i = 0; i < 3; ++i)
            worker().submit(
                "synthesize",
                {{"request_id", "r" + std::to_string(i)},
                 {"text", std::string("Olá")},
                 {"voice_id", kVoice},
                 {"temp_path",
                  _output.filePath(QString("p%1/%2.wav").arg(limit).arg(i)).toStdString()}});
        const test::AnswerTally answers = test::tally_answers(*events, 3);
        EXPECT_EQ(answers.saved, limit == 0 ? 3 : 2) << limit;
        EXPECT_EQ(answers.busy, limit == 0 ? 0 : 1) << limit;
        // Three worker connections open three service connections at once, unless the limit caps
        // them at two.
        EXPECT_EQ(service.peak_open_connections, limit == 0 ? 3 : 2) << limit;
        service.close_connections();
        test::spin_events(100);
    }
}

TEST_F(EdgeWorkerTest, VoiceListKeepsUsableRecordsInServiceOrder) {
    // Records cover: a full one; padded fields, trimmed, with blanks replaced; one with no Locale,
    // dropped; one with an empty ShortName, dropped; null and numeric fields; and a non-object,
    // skipped. The survivors keep the service's order.
    service.voice_list_body = R"json([
        {"Name": "Microsoft Server Speech Text to Speech Voice (pt-BR, FranciscaNeural)",
         "ShortName": "pt-BR-FranciscaNeural", "Gender": "Female", "Locale": "pt-BR",
         "FriendlyName": "Microsoft Francisca Online (Natural) - Portuguese (Brazil)"},
        {"ShortName": " en-US-AriaNeural ", "Locale": " en-US ", "Gender": " ",
         "FriendlyName": " "},
        {"ShortName": "xx-XX-NoLocaleNeural", "Gender": "Male"},
        {"ShortName": "", "Locale": "pt-BR"},
        {"ShortName": "de-DE-KatjaNeural", "Locale": "de-DE", "Gender": null,
         "FriendlyName": 7},
        "not a record",
        {"ShortName": "pt-BR-AntonioNeural", "Locale": "pt-BR", "Gender": "Male"}
    ])json";
    start();
    worker().submit("voices");
    const auto event = next<edge::EdgeVoicesEvent>();
    // A missing or blank friendly name falls back to the ShortName, a blank or null gender becomes
    // "N/D", and the number 7 is kept as the text "7".
    const std::vector<EdgeVoiceInfo> expected = {
        {"pt-BR-FranciscaNeural", "Microsoft Francisca Online (Natural) - Portuguese (Brazil)",
         "Female", "pt-BR"},
        {"en-US-AriaNeural", "en-US-AriaNeural", "N/D", "en-US"},
        {"de-DE-KatjaNeural", "7", "N/D", "de-DE"},
        {"pt-BR-AntonioNeural", "pt-BR-AntonioNeural", "Male", "pt-BR"},
    };
    EXPECT_EQ(event.voices, expected);

    ASSERT_EQ(service.voice_list_requests.size(), 1u);
    const test::RecordedRequest& request = service.voice_list_requests[0];
    EXPECT_EQ(request.method, "GET");
    // The voice-list request spells the token parameter in lower case, unlike the WebSocket
    // handshake.
    EXPECT_EQ(request.query_value("trustedclienttoken"), "6A5AA1D4EAFF4E9FB37E23D68491D6F4");
    EXPECT_TRUE(service.token_is_current(request.query_value("Sec-MS-GEC")));
    EXPECT_EQ(request.query_value("Sec-MS-GEC-Version"), "2-143.0.3650.75");
    EXPECT_THAT(request.header("User-Agent").value_or("").toStdString(),
                HasSubstr("Edg/143.0.0.0"));
    EXPECT_EQ(request.header("Sec-CH-UA"),
              "\" Not;A Brand\";v=\"99\", \"Microsoft Edge\";v=\"143\", \"Chromium\";v=\"143\"");
    EXPECT_EQ(request.header("Sec-Fetch-Mode"), "cors");
    EXPECT_THAT(request.header("Cookie").value_or("").toStdString(),
                FullyMatches("muid=[0-9A-F]{32};"));
}

TEST_F(EdgeWorkerTest, VoiceListAnswersThatAreNotListsOfVoices) {
    struct Case {
        int status;
        QByteArray body;
        const char* error;  // empty: an empty list
    };
    // A null or empty body gives an empty list; an object or broken JSON is an error; HTTP 500 is
    // reported with its status and reason.
    const Case cases[] = {
        {200, "null", ""},
        {200, "", ""},
        {200, "{\"voices\": []}", "não é uma lista JSON"},
        {200, "[{", "não é uma lista JSON"},
        {500, "oops", "Serviço Edge recusou o pedido (HTTP 500 Internal Server Error)"},
    };
    start();
    for (const Case& c : cases) {
        service.voice_list_status = c.status;
        service.voice_list_body = c.body;
        worker().submit("voices");
        SCOPED_TRACE(c.body.toStdString());
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(next<edge::EdgeVoicesEvent>().voices.empty());
        } else {
            const auto event = next<frame::ErrorEvent>();
            // Voice-list errors belong to no synthesis request, so they carry no request id.
            EXPECT_EQ(event.request_id, std::nullopt);
            EXPECT_THAT(event.error.value_or(""), HasSubstr(c.error));
        }
    }
}

TEST_F(EdgeWorkerTest, VoiceListRefusedForClockSkewIsRetriedOnceWithTheServersTime) {
    // Two hours and 17 seconds of skew: the first request is refused, and the retry uses the time
    // the service reported.
    service.clock_offset = 2 * 3600 + 17;
    service.voice_list_body = R"([{"ShortName": "pt-BR-FranciscaNeural", "Locale": "pt-BR"}])";
    start();
    worker().submit("voices");
    const auto event = next<edge::EdgeVoicesEvent>();
    // Exactly two requests, the refused one and the corrected retry, and the learned correction is
    // within 2 s of the true offset.
    EXPECT_EQ(service.voice_list_requests.size(), 2u);
    EXPECT_NEAR(edge_clock_correction(), service.clock_offset, 2);

    service.refuse_all = true;
    worker().submit("voices");
    const auto refused = next<frame::ErrorEvent>();
    EXPECT_THAT(refused.error.value_or(""), HasSubstr("HTTP 403"));
    // Two requests from the first call plus two from this one: the refusal, one retry, then the
    // error.
    EXPECT_EQ(service.voice_list_requests.size(), 4u);  // one retry, then the failure
}

TEST_F(EdgeWorkerTest, HandshakeRefusedForClockSkewIsRetriedWithTheServersTime) {
    // A negative offset checks that a service clock running behind is learned as well.
    service.clock_offset = -(3 * 3600 + 41);
    start();
    synthesize("Olá");
    expect_saved(next<frame::SavedEvent>());
    // The handshake token accepted by the service was made with the corrected clock.
    EXPECT_NEAR(edge_clock_correction(), service.clock_offset, 2);
    ASSERT_EQ(service.sessions.size(), 1u);
    EXPECT_TRUE(service.token_is_current(service.sessions[0].handshake.query_value("Sec-MS-GEC")));
    // The refused handshake, the same request again by hand for the service's Date (Qt
    // keeps a refusal's headers to itself), the accepted one.
    EXPECT_EQ(service.handshakes.size(), 3u);
}

TEST_F(EdgeWorkerTest, AServerClockMoreThanADayOffIsNotLearned) {
    // A day and a bit, and a year (about 31000) whose ticks would not fit 64 bits.
    for (const long long offset : {24LL * 3600 + 60, -(24LL * 3600 + 60), 920'000'000'000LL}) {
        service.clock_offset = offset;
        start();
        worker().submit("voices");
        const auto refused = next<frame::ErrorEvent>();
        EXPECT_THAT(refused.error.value_or(""), HasSubstr("HTTP 403")) << offset;
        // Beyond a day no retry is made, so each voice-list call sends a single request.
        EXPECT_EQ(service.voice_list_requests.size(), 1u) << offset;

        synthesize("Olá");
        expect_clean_failure(next<frame::ErrorEvent>(),
                             "Serviço Edge recusou o pedido (HTTP 403 Forbidden)");
        EXPECT_EQ(service.handshakes.size(), 2u) << offset;  // the refusal, read again by hand
        // The correction stays at zero, so a rejected offset is not left behind for later
        // requests.
        EXPECT_EQ(edge_clock_correction(), 0) << offset;
        // Counters are cleared, and the next start() replaces the worker, so each offset's counts
        // start from nothing.
        service.voice_list_requests.clear();
        service.handshakes.clear();
    }
    // Within a day it is.
    service.clock_offset = 24 * 3600 - 60;
    start();
    synthesize("Olá");
    expect_saved(next<frame::SavedEvent>());
    EXPECT_NEAR(edge_clock_correction(), service.clock_offset, 2);
}

TEST_F(EdgeWorkerTest, AHandshakeRefusalThatDoesNotRepeatIsRetriedOnce) {
    // Only the first handshake is refused, without any clock skew, so the single retry succeeds
    // and no correction is learned.
    service.refuse_handshakes = 1;
    start();
    synthesize("Olá");
    expect_saved(next<frame::SavedEvent>());
    EXPECT_EQ(edge_clock_correction(), 0);
    ASSERT_FALSE(service.sessions.empty());
    // The session that succeeded carries the usual configuration and SSML messages.
    EXPECT_EQ(service.sessions.back().messages.size(), 2);
}

TEST_F(EdgeWorkerTest, HandshakeRefusedTwiceFails) {
    service.refuse_all = true;
    start();
    synthesize("Olá");
    const auto event = next<frame::ErrorEvent>();
    expect_clean_failure(event, "Serviço Edge recusou o pedido (HTTP 403 Forbidden)");
    // A refusal repeated after the retry is reported as AccessRefused, and no session is ever
    // opened.
    EXPECT_EQ(event.failure, frame::FailureKind::AccessRefused);
    EXPECT_TRUE(service.sessions.empty());
    EXPECT_EQ(service.handshakes.size(), 4u);  // each refusal read again by hand; one retry
}

TEST_F(EdgeWorkerTest, BrokenTurnsFailAndLeaveNothingBehind) {
    struct Case {
        TurnScript::Reply reply;
        QByteArray mp3;
        const char* error;
        int turns = 1;
        frame::FailureKind kind = frame::FailureKind::Other;
        int frame_bytes = 0;  // none: the whole MP3 in one frame
    };
    // Frames that keep their messages under the largest the client takes.
    constexpr int kLargeFrame = 1024 * 1024 - 1024;
    constexpr int kAudioLimit = 64 * 1024 * 1024;
    // Each case scripts one failing turn. The 2 MiB case queues two turns because the worker tries
    // once more on a new connection when a kept connection closes before any audio. The 64 MiB
    // pair marks the limit: one byte over fails on size, exactly 64 MiB reaches the decoder and
    // fails as bad MP3.
    const Case cases[] = {
        {TurnScript::Reply::drop_midway,
         {},
         "A conexão com o serviço Edge foi encerrada antes do fim do áudio"},
        {TurnScript::Reply::close_midway, {}, "antes do fim do áudio (Service overloaded)"},
        {TurnScript::Reply::no_audio,
         {},
         "O serviço Edge não enviou áudio: a voz ou o texto foram recusados"},
        {TurnScript::Reply::lying_header, {}, "cabeçalho maior que o quadro"},
        {TurnScript::Reply::audio, QByteArray(6000, 'x') + "not an mp3", "MP3"},
        // A message larger than any the service sends is not taken (twice: a kept
        // connection closed before any audio is tried once more on a new one).
        {TurnScript::Reply::audio, QByteArray(2 * 1024 * 1024, 'x'), "antes do fim do áudio", 2,
         frame::FailureKind::ServiceBusy},
        // Just over the largest message: its header alone takes it there.
        {TurnScript::Reply::audio, QByteArray(1024 * 1024 + 100, 'x'), "antes do fim do áudio", 1,
         frame::FailureKind::ServiceBusy},
        // The audio of one turn is taken up to 64 MiB, and no further.
        {TurnScript::Reply::audio, QByteArray(kAudioLimit + 1, 'x'),
         "O serviço Edge enviou mais de 64 MiB de áudio para um trecho do texto", 1,
         frame::FailureKind::Other, kLargeFrame},
        {TurnScript::Reply::audio, QByteArray(kAudioLimit, 'x'), "MP3", 1,
         frame::FailureKind::Other, kLargeFrame},
    };
    start();
    for (const Case& c : cases) {
        TurnScript script;
        script.reply = c.reply;
        script.mp3 = c.mp3;
        // A case's own frame size wins; otherwise the frame is made large enough to carry the
        // whole MP3 in one frame.
        script.frame_bytes =
            c.frame_bytes != 0 ? c.frame_bytes
                               : std::max<int>(script.frame_bytes, static_cast<int>(c.mp3.size()));
        // One script per attempt the worker is expected to make for this case.
        for (int i = 0; i < c.turns; ++i)
            service.turns.push_back(script);
        synthesize("Olá");
        const auto event = next<frame::ErrorEvent>();
        expect_clean_failure(event, c.error);
        EXPECT_EQ(event.failure, c.kind) << c.error;
    }
    // The worker goes on after each failure.
    synthesize("Olá");
    // A success after all the failing cases shows that none of them left the worker or its
    // connection unusable.
    expect_saved(next<frame::SavedEvent>());
}

TEST_F(EdgeWorkerTest, ASilentServiceTimesOut) {
    service.default_turn.reply = TurnScript::Reply::silent;
    EdgeWorkerOptions options;
    options.client = service.client_settings();
    // A 300 ms receive timeout lets a service that never answers end the request quickly.
    options.client.receive_timeout_ms = 300;
    start(std::move(options));
    synthesize("Olá");
    expect_clean_failure(next<frame::ErrorEvent>(),
                         "Tempo esgotado aguardando o áudio do serviço Edge");
}

TEST_F(EdgeWorkerTest, AServiceThatCannotBeReachedIsReported) {
    QTcpServer closed;
    // Binds a free port and then closes it, so nothing listens there and connecting is refused at
    // once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closed_port = closed.serverPort();
    closed.close();
    EdgeWorkerOptions options;
    options.client = service.client_settings();
    // Both the WebSocket and the voice-list bases point at the closed port, so both commands fail
    // the same way.
    options.client.websocket_base = "ws://127.0.0.1:" + std::to_string(closed_port);
    options.client.voice_list_base = "http://127.0.0.1:" + std::to_string(closed_port);
    start(std::move(options));
    synthesize("Olá");
    const auto failed = next<frame::ErrorEvent>();
    expect_clean_failure(failed, "Serviço Edge inacessível: conexão recusada por 127.0.0.1");
    EXPECT_EQ(failed.failure, frame::FailureKind::Unreachable);
    worker().submit("voices");
    const auto event = next<frame::ErrorEvent>();
    EXPECT_THAT(event.error.value_or(""), HasSubstr("Serviço Edge inacessível"));
    // The voice list reports the same Unreachable kind as synthesis.
    EXPECT_EQ(event.failure, frame::FailureKind::Unreachable);
}

// The real service is reached over TLS, with the system's certificates.
class EdgeWorkerTlsTest : public EdgeWorkerTest {
  protected:
    // Asserts TLS support before building a fake served with a self-signed certificate.
    void SetUp() override {
        EdgeWorkerTest::SetUp();
        ASSERT_TRUE(QSslSocket::supportsSsl());
        _tls = test::self_signed_tls();
        secure = std::make_unique<FakeEdgeService>(_tls);
    }

    void TearDown() override {
        // Restores Qt's default SSL configuration before the base teardown stops the worker, so
        // the trust added by a test does not carry into later tests.
        QSslConfiguration::setDefaultConfiguration(_saved);
        EdgeWorkerTest::TearDown();
    }

    // Adds the fake's certificate chain as a CA to Qt's default configuration; the test without
    // this call fails with a TLS error.
    void trust_the_service() {
        QSslConfiguration trusting = _saved;
        trusting.addCaCertificates(_tls.localCertificateChain());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    void start_secure() {
        EdgeWorkerOptions options;
        options.client = secure->client_settings();
        start(std::move(options));
    }

    std::unique_ptr<FakeEdgeService> secure;

  private:
    QSslConfiguration _tls;
    // Captured when the fixture is built, before any test changes the default, so TearDown
    // restores the original configuration.
    const QSslConfiguration _saved = QSslConfiguration::defaultConfiguration();
};

TEST_F(EdgeWorkerTlsTest, SpeaksAndListsOverTlsWithATrustedCertificate) {
    trust_the_service();
    // A 900 s skew makes the handshake go refused, re-read by hand, then accepted, for three
    // handshakes over TLS.
    secure->clock_offset = 900;  // the refusal is read again over TLS too
    secure->voice_list_body = R"([{"ShortName": "pt-BR-FranciscaNeural", "Locale": "pt-BR"}])";
    start_secure();
    synthesize("Olá");
    expect_saved(next<frame::SavedEvent>());
    EXPECT_NEAR(edge_clock_correction(), 900, 2);
    EXPECT_EQ(secure->handshakes.size(), 3u);
    // The Host header names the loopback address together with the fake's port.
    EXPECT_EQ(secure->handshakes[0].header("Host"),
              "127.0.0.1:" + QByteArray::number(secure->port()));

    worker().submit("voices");
    const auto voices = next<edge::EdgeVoicesEvent>();
    EXPECT_EQ(voices.voices.size(), 1u);
}

TEST_F(EdgeWorkerTlsTest, AnUntrustedCertificateIsReported) {
    // Without trust_the_service the self-signed certificate is rejected, for both synthesis and
    // the voice list.
    start_secure();
    synthesize("Olá");
    expect_clean_failure(next<frame::ErrorEvent>(),
                         "Serviço Edge inacessível: falha de TLS com 127.0.0.1");
    worker().submit("voices");
    const auto voices = next<frame::ErrorEvent>();
    EXPECT_THAT(voices.error.value_or(""), HasSubstr("Serviço Edge inacessível: falha de TLS"));
    EXPECT_TRUE(secure->sessions.empty());
}

TEST_F(EdgeWorkerTest, RequestsWithoutTextVoiceOrPathAreRefusedInOrder) {
    struct Case {
        const char* text;
        const char* voice;
        const char* temp_path;
        const char* error;
    };
    // Fields are checked in order: text first, even though voice and path are also blank, then
    // voice, then path. Spaces and a no-break space count as empty text.
    const Case cases[] = {
        {" \u00a0 ", "", "", "Texto vazio"},
        {"Olá", "  ", "", "Selecione a voz online"},
        {"Olá", kVoice, " ", "Caminho temporário inválido"},
    };
    start();
    for (const Case& c : cases) {
        worker().submit("synthesize", {{"request_id", kRequestId},
                                       {"text", c.text},
                                       {"voice_id", c.voice},
                                       {"temp_path", c.temp_path}});
        const auto event = next<frame::ErrorEvent>();
        EXPECT_EQ(event.request_id, kRequestId);
        EXPECT_EQ(event.error, c.error);
    }
    // An unknown command is answered with an error that still carries the request id.
    worker().submit("speak", {{"request_id", kRequestId}});
    const auto unknown = next<frame::ErrorEvent>();
    EXPECT_EQ(unknown.request_id, kRequestId);
    EXPECT_EQ(unknown.error, "Comando inválido: speak");
    // None of these requests reached the service or created a temporary MP3.
    EXPECT_TRUE(service.handshakes.empty());
    EXPECT_THAT(mp3_files_left(), ::testing::IsEmpty());
}

TEST_F(EdgeWorkerTest, AnUnusableTemporaryFolderIsRefusedBeforeTheService) {
    start();
    // Set after start, so the worker resolves the temporary folder for each request rather than
    // once at startup.
    qputenv("TMPDIR", QFile::encodeName(_output.filePath("no/such/folder")));
    synthesize("Olá");
    const auto event = next<frame::ErrorEvent>();
    EXPECT_EQ(event.request_id, kRequestId);
    EXPECT_EQ(event.error,
              "Não foi possível criar o arquivo MP3 temporário: pasta temporária indisponível");
    // Checks that no stray MP3 was created at the filesystem root instead.
    EXPECT_TRUE(QDir::root().entryList({"vozelim-edge-*.mp3"}, QDir::Files).isEmpty());
    EXPECT_TRUE(service.handshakes.empty());
    EXPECT_FALSE(QFile::exists(wav_path()));
}

// A folder given for the MP3 files serves whatever the system's temporary folder is.
TEST_F(EdgeWorkerTest, MP3FilesAreMadeInTheFolderGiven) {
    // The folder given in the options is used even though TMPDIR below points at a folder that
    // does not exist.
    const QString own = _output.filePath("own");
    ASSERT_TRUE(QDir().mkpath(own));
    EdgeWorkerOptions options;
    options.client = service.client_settings();
    options.temp_folder = QDir::toNativeSeparators(own).toStdString();
    start(std::move(options));
    qputenv("TMPDIR", QFile::encodeName(_output.filePath("no/such/folder")));
    synthesize("Olá");
    expect_saved(next<frame::SavedEvent>());
    // The MP3 made in the given folder is removed after decoding, leaving the folder empty.
    EXPECT_TRUE(QDir(own).isEmpty());
}

TEST_F(EdgeWorkerTest, MissingDecoderFailsAfterTheServiceAnswered) {
    const std::pair<const char*, const char*> cases[] = {
        {"  biblioteca não carregada \n", "Dependência ausente: mpg123 (biblioteca não carregada)"},
        {" ", "Dependência ausente: mpg123"},
    };
    // The failure text is trimmed and shown in parentheses; a blank text leaves only "Dependência
    // ausente: mpg123".
    for (const auto& [failure, error] : cases) {
        EdgeWorkerOptions options;
        options.client = service.client_settings();
        options.mp3_decoder_failure = failure;
        start(std::move(options));
        synthesize("Olá");
        const auto event = next<frame::ErrorEvent>();
        expect_clean_failure(event, error);
        EXPECT_EQ(event.error, error);
    }
    // The service was reached both times before the missing decoder was noticed, giving one
    // session per request.
    EXPECT_EQ(service.sessions.size(), 2u);
}

TEST_F(EdgeWorkerTest, UnavailableClientAnswersOnlyVoicesAndSynthesize) {
    EdgeWorkerOptions options;
    options.client = service.client_settings();
    // An unavailable client answers "voices" and "synthesize" with an error naming the reason, and
    // contacts the service for neither.
    options.client_unavailable = "sem suporte a TLS";
    start(std::move(options));
    worker().submit("voices");
    worker().submit("speak", {{"request_id", kRequestId}});
    synthesize("Olá");
    // No event comes for "speak" between these two errors, so an unavailable client sends nothing
    // back for other commands.
    const auto voices = next<frame::ErrorEvent>();
    EXPECT_EQ(voices.request_id, std::nullopt);
    EXPECT_EQ(voices.error, "Mecanismo Edge indisponível: sem suporte a TLS");
    const auto synthesis = next<frame::ErrorEvent>();
    EXPECT_EQ(synthesis.request_id, kRequestId);
    EXPECT_EQ(synthesis.error, voices.error);

    worker().submit("quit");
    worker().submit("voices");
    // After "quit", a later "voices" goes unanswered within 300 ms.
    EXPECT_EQ(test::next_event(*events, 300), std::nullopt);
    EXPECT_TRUE(service.handshakes.empty());
    EXPECT_TRUE(service.voice_list_requests.empty());
}

}  // namespace
}  // namespace vozelim::edge
