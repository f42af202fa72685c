/*
 * Tests the window end to end with a real Google worker aimed at a local HTTP server. The server's
 * handler returns the voice list and a tenth of a second of WAV audio at the requested rate. SetUp
 * installs the handler before the fixture builds the window, then records every status write.
 * Tests type the key as key events, load the voices, then preview and save. They check the
 * recorded requests, the audio stripped of the service's header, and that error statuses never
 * reveal the key.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_io.h"
#include "engines/google/google_tts_worker.h"
#include "support/google_stand_in.h"
#include "support/local_http_server.h"
#include "support/wav_builder.h"
#include "window/app_fixture.h"

namespace vozelim {
namespace {

using test::RecordedRequest;
using test::ScriptedReply;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The key mixes URL-reserved characters, a percent sequence and non-ASCII letters, so the query
// must encode it for the server to read back these exact bytes.
const char kKey[] = "AIza+k&e=y%20 ção";

// The last voice has an empty gender, which the list shows as N/D.
const char kVoices[] = R"({"voices": [
    {"languageCodes": ["en-US"], "name": "en-US-Standard-C", "ssmlGender": "FEMALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Standard-A", "ssmlGender": "FEMALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Wavenet-B", "ssmlGender": "MALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Neural2-X", "ssmlGender": ""}
]})";

// The whole WAV file that the service sends for LINEAR16: `frames` samples at `rate`.
QByteArray service_wav(int rate, int frames) {
    // The samples cycle through 50 values, from -10000 up to 9600 in steps of 400, written as
    // 16-bit little-endian words.
    test::Bytes data;
    for (int i = 0; i < frames; ++i)
        test::append_le(data, static_cast<std::uint16_t>((i % 50) * 400 - 10000), 2);
    const test::Bytes file = test::pcm_wav(1, 2, rate, data);
    return QByteArray(reinterpret_cast<const char*>(file.data()),
                      static_cast<qsizetype>(file.size()));
}

// Answers as the service does: the voice list, and a tenth of a second of sound at the
// rate the request asks for.
ScriptedReply service_answer(const RecordedRequest& request) {
    // Any path other than the voice list is treated as synthesis. For example, a 24000 Hz request
    // gets 2400 frames.
    if (request.path == "/v1/voices")
        return ScriptedReply::json(200, "OK", kVoices);
    const int rate = test::requested_sample_rate(request);
    return test::google_audio_reply(service_wav(rate, rate / 10));
}

QByteArray read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // The failure is recorded, but an empty array is still returned, so the parse that follows
    // sees no data.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no file at " << path;
    return file.readAll();
}

const std::uint8_t* bytes_of(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// The window with a real Google worker that speaks to the local server.
class GoogleFlowTest : public test::AppFixture {
  protected:
    void SetUp() override {
        server.set_handler(service_answer);
        AppFixture::SetUp();
        // The observer runs on every write, so statuses holds each text the status line showed.
        app->status_var.observe([this] { statuses.push_back(app->status_var.get()); });
    }

    void customise(AppServices& services) override {
        services.google_worker = [this](std::shared_ptr<engines::UiEventQueue> queue) {
            google::GoogleSettings settings;
            settings.host = server.base_url().toStdString();
            return std::make_unique<google::GoogleTTSWorker>(std::move(queue), settings);
        };
        services.preview_cleanup_ms = 120000;  // the tests read the preview after it plays
    }

    // Key presses carrying each character, accented ones included.
    static void type_into(QWidget* widget, const QString& text) {
        // Each character is sent as a press and a release whose only content is its text.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // No key is set when Google is picked, so nothing loads until the click; the entry must be
    // visible and focused to receive the keys.
    void load_google_voices() {
        pick(app->provider_combo, kGoogleProvider);
        ASSERT_TRUE(app->google_key_entry->isVisibleTo(root));
        app->google_key_entry->setFocus();
        type_into(app->google_key_entry, QString::fromUtf8(kKey));
        click("☁ Carregar vozes");
        wait_for_status("4 vozes online carregadas");
    }

    test::LocalHttpServer server;
    std::vector<std::string> statuses;
};

TEST_F(GoogleFlowTest, KeyVoicesPreviewAndSaveThroughTheWindow) {
    load_google_voices();
    EXPECT_EQ(app->lang_combo->currentText(), "pt-BR");
    pick(app->lang_combo, "en-US");
    EXPECT_EQ(entries(app->voice_combo), std::vector<std::string>{"en-US-Standard-C (FEMALE)"});
    pick(app->lang_combo, "pt-BR");
    EXPECT_THAT(entries(app->voice_combo), Contains("pt-BR-Neural2-X (N/D)"));
    pick(app->voice_combo, "pt-BR-Wavenet-B (MALE)");
    app->text->setPlainText(QString::fromUtf8("  Olá, ação 😀  "));

    click("🔊 Ouvir");
    wait_for_status("OK");
    const std::string preview = last_played();
    ASSERT_FALSE(preview.empty());
    // The service's header is not part of the sound.
    const QByteArray played = read_file(preview);
    const WavView played_wav = parse_wav(bytes_of(played), played.size());
    EXPECT_EQ(played_wav.format.sample_rate, 24000);
    const QByteArray sent = service_wav(24000, 2400);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(played_wav.data),
                         static_cast<qsizetype>(played_wav.data_size)),
              sent.mid(44));

    click("💾 Gerar WAV");
    const std::string dest =
        QDir::toNativeSeparators(QDir(out->path()).filePath("tts.wav")).toStdString();
    wait_for_status("Gerado: " + dest);
    const QByteArray saved = read_file(dest);
    const WavView wav = parse_wav(bytes_of(saved), saved.size());
    EXPECT_EQ(wav.format.sample_rate, 22050);
    EXPECT_EQ(wav.format.channels, 1);
    EXPECT_EQ(wav.format.sample_width, 2);
    // At 22050 Hz the server returns 2205 frames of two bytes, which is 4410 data bytes.
    EXPECT_EQ(wav.data_size, 2205u * 2);

    // Three requests were made: the voice list, the preview at 24000 Hz and the save at 22050 Hz.
    // Each one carries the key unchanged in its query.
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.query_values("key"), std::vector<QByteArray>{QByteArray(kKey)});
    }
    EXPECT_EQ(requests[1].path, "/v1/text:synthesize");
    EXPECT_EQ(requests[1].body.toStdString(),
              R"({"input": {"text": "Ol\u00e1, a\u00e7\u00e3o \ud83d\ude00"}, )"
              R"("voice": {"languageCode": "pt-BR", "name": "pt-BR-Wavenet-B"}, )"
              R"("audioConfig": {"audioEncoding": "LINEAR16", "sampleRateHertz": 24000}})");
    EXPECT_THAT(requests[2].body.toStdString(), HasSubstr(R"("sampleRateHertz": 22050})"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(GoogleFlowTest, ServiceFailuresReachTheStatusLineWithoutTheKey) {
    load_google_voices();
    app->text->setPlainText("texto");
    server.enqueue(ScriptedReply::json(403, "Forbidden", R"({"error": {"code": 403}})"));
    click("💾 Gerar WAV");
    wait_for_status(R"(HTTP 403 Forbidden - {"error": {"code": 403}})");

    // The error body contains the key, and the status must show *** in its place.
    server.enqueue(ScriptedReply::json(400, "Bad Request", QByteArray("bad key ") + kKey));
    click("🔊 Ouvir");
    wait_for_status("HTTP 400 Bad Request - bad key ***");

    // No status ever written may contain the key's prefix.
    for (const std::string& status : statuses)
        EXPECT_THAT(status, Not(HasSubstr("AIza")));
    EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
}  // namespace vozelim
