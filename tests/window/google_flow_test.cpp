#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_io.h"
#include "engines/google_tts_worker.h"
#include "support/event_wait.h"
#include "support/fake_dialogs.h"
#include "support/fake_platform_log.h"
#include "support/fake_shell.h"
#include "support/fake_sound_player.h"
#include "support/fake_worker.h"
#include "support/local_http_server.h"
#include "window/app.h"

namespace vozelim {
namespace {

using test::RecordedRequest;
using test::ScriptedReply;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const char kKey[] = "AIza+k&e=y%20 ção";

const char kVoices[] = R"({"voices": [
    {"languageCodes": ["en-US"], "name": "en-US-Standard-C", "ssmlGender": "FEMALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Standard-A", "ssmlGender": "FEMALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Wavenet-B", "ssmlGender": "MALE"},
    {"languageCodes": ["pt-BR"], "name": "pt-BR-Neural2-X", "ssmlGender": ""}
]})";

void put_u16(QByteArray& out, int v) {
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(QByteArray& out, quint32 v) {
    put_u16(out, static_cast<int>(v & 0xFFFF));
    put_u16(out, static_cast<int>(v >> 16));
}

// The whole WAV file that the service sends for LINEAR16: `frames` samples at `rate`.
QByteArray service_wav(int rate, int frames) {
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        put_u16(data, (i % 50) * 400 - 10000);
    QByteArray file = "RIFF";
    put_u32(file, static_cast<quint32>(36 + data.size()));
    file += "WAVEfmt ";
    put_u32(file, 16);
    put_u16(file, 1);
    put_u16(file, 1);
    put_u32(file, static_cast<quint32>(rate));
    put_u32(file, static_cast<quint32>(rate * 2));
    put_u16(file, 2);
    put_u16(file, 16);
    file += "data";
    put_u32(file, static_cast<quint32>(data.size()));
    return file + data;
}

// Answers as the service does: the voice list, and a tenth of a second of sound at the
// rate the request asks for.
ScriptedReply service_answer(const RecordedRequest& request) {
    if (request.path == "/v1/voices")
        return ScriptedReply::json(200, "OK", kVoices);
    const int rate = QJsonDocument::fromJson(request.body)
                         .object()
                         .value("audioConfig")
                         .toObject()
                         .value("sampleRateHertz")
                         .toInt();
    const QByteArray wav = service_wav(rate, rate / 10);
    return ScriptedReply::json(200, "OK", "{\"audioContent\": \"" + wav.toBase64() + "\"}");
}

QByteArray read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no file at " << path;
    return file.readAll();
}

const std::uint8_t* bytes_of(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

class GoogleFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid() && out.isValid());
        saved_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        server.set_handler(service_answer);

        AppServices services;
        const auto fake = [](std::shared_ptr<UiEventQueue>) -> std::unique_ptr<CommandSink> {
            return std::make_unique<test::FakeWorker>();
        };
        services.local_worker = fake;
        services.edge_worker = fake;
        services.google_worker = [this](std::shared_ptr<UiEventQueue> queue) {
            GoogleSettings settings;
            settings.host = server.base_url().toStdString();
            return std::make_unique<GoogleTTSWorker>(std::move(queue), settings);
        };
        services.sound_player = [log = platform] {
            return std::make_unique<test::FakeSoundPlayer>(log);
        };
        services.shell = std::make_unique<test::FakeShell>(platform);
        auto fake_dialogs = std::make_unique<test::FakeDialogs>();
        dialogs = fake_dialogs.get();
        services.dialogs = std::move(fake_dialogs);

        root = new QWidget;
        app = new App(root, std::move(services));
        app->out_dir_var.set(out.path().toStdString());
        app->status_var.observe([this] { statuses.push_back(app->status_var.get()); });
    }

    void TearDown() override {
        delete root;
        if (saved_tmpdir.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", saved_tmpdir);
        }
    }

    template <typename W>
    W* find(const char* name) const {
        for (W* widget : root->findChildren<W*>()) {
            if (widget->accessibleName() == QString::fromUtf8(name))
                return widget;
        }
        ADD_FAILURE() << "no widget named " << name;
        return nullptr;
    }

    void click(const char* name) const {
        QPushButton* button = find<QPushButton>(name);
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void pick(QComboBox* combo, const std::string& entry) const {
        const int index = combo->findText(QString::fromStdString(entry));
        ASSERT_GE(index, 0) << entry;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Key presses carrying each character, accented ones included.
    static void type_into(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // Runs the window's loop until its status line reads `expected`.
    void wait_for_status(const std::string& expected) const {
        QElapsedTimer clock;
        clock.start();
        while (app->status_var.get() != expected && clock.elapsed() < 10000) {
            test::spin_events(10);
        }
        ASSERT_EQ(app->status_var.get(), expected);
    }

    std::vector<std::string> combo_entries(QComboBox* combo) const {
        std::vector<std::string> entries;
        for (int i = 0; i < combo->count(); ++i)
            entries.push_back(combo->itemText(i).toStdString());
        return entries;
    }

    void load_google_voices() {
        pick(app->provider_combo, kGoogleProvider);
        ASSERT_TRUE(app->google_key_entry->isVisibleTo(root));
        app->google_key_entry->setFocus();
        type_into(app->google_key_entry, QString::fromUtf8(kKey));
        click("☁ Carregar vozes");
        wait_for_status("4 vozes online carregadas");
    }

    QTemporaryDir tmp;
    QTemporaryDir out;
    QByteArray saved_tmpdir;
    test::LocalHttpServer server;
    std::shared_ptr<test::FakePlatformLog> platform = std::make_shared<test::FakePlatformLog>();
    test::FakeDialogs* dialogs = nullptr;
    QWidget* root = nullptr;
    App* app = nullptr;
    std::vector<std::string> statuses;
};

TEST_F(GoogleFlowTest, KeyVoicesPreviewAndSaveThroughTheWindow) {
    load_google_voices();
    EXPECT_EQ(app->lang_combo->currentText(), "pt-BR");
    pick(app->lang_combo, "en-US");
    EXPECT_EQ(combo_entries(app->voice_combo),
              std::vector<std::string>{"en-US-Standard-C (FEMALE)"});
    pick(app->lang_combo, "pt-BR");
    EXPECT_THAT(combo_entries(app->voice_combo), Contains("pt-BR-Neural2-X (N/D)"));
    pick(app->voice_combo, "pt-BR-Wavenet-B (MALE)");
    app->text->setPlainText(QString::fromUtf8("  Olá, ação 😀  "));

    click("🔊 Ouvir");
    wait_for_status("OK");
    std::string preview;
    for (const std::string& call : platform->calls) {
        if (call.rfind("play:", 0) == 0)
            preview = call.substr(5);
    }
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
    const std::string dest = QDir(out.path()).filePath("tts.wav").toStdString();
    wait_for_status("Gerado: " + dest);
    const QByteArray saved = read_file(dest);
    const WavView wav = parse_wav(bytes_of(saved), saved.size());
    EXPECT_EQ(wav.format.sample_rate, 22050);
    EXPECT_EQ(wav.format.channels, 1);
    EXPECT_EQ(wav.format.sample_width, 2);
    EXPECT_EQ(wav.data_size, 2205u * 2);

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

    server.enqueue(ScriptedReply::json(400, "Bad Request", QByteArray("bad key ") + kKey));
    click("🔊 Ouvir");
    wait_for_status("HTTP 400 Bad Request - bad key ***");

    for (const std::string& status : statuses)
        EXPECT_THAT(status, Not(HasSubstr("AIza")));
    EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
}  // namespace vozelim
