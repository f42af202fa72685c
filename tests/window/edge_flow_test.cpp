#include <gmock/gmock.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_io.h"
#include "engines/edge_tts_worker.h"
#include "support/event_wait.h"
#include "support/fake_dialogs.h"
#include "support/fake_edge_service.h"
#include "support/fake_platform_log.h"
#include "support/fake_shell.h"
#include "support/fake_sound_player.h"
#include "support/fake_worker.h"
#include "window/app.h"

namespace vozelim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kVoices[] = R"json([
    {"ShortName": "en-US-AriaNeural", "Locale": "en-US", "Gender": "Female",
     "FriendlyName": "Microsoft Aria Online (Natural) - English (United States)"},
    {"ShortName": "pt-BR-ThalitaMultilingualNeural", "Locale": "pt-BR", "Gender": "Female",
     "FriendlyName": "Microsoft Thalita Online (Natural) - Portuguese (Brazil)"},
    {"ShortName": "pt-BR-AntonioNeural", "Locale": "pt-BR", "Gender": "Male",
     "FriendlyName": "Microsoft Antonio Online (Natural) - Portuguese (Brazil)"},
    {"ShortName": "de-DE-KatjaNeural", "Locale": "de-DE"},
    {"ShortName": "xx-XX-BrokenNeural", "Locale": ""}
])json";

WavView read_wav(const std::string& path, QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    bytes = file.readAll();
    return parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
}

class EdgeFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::test_mp3(1);  // made before the temporary folder moves
        ASSERT_TRUE(tmp.isValid() && out.isValid());
        saved_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        set_edge_clock_correction(0);
        service.voice_list_body = kVoices;

        AppServices services;
        const auto fake = [](std::shared_ptr<UiEventQueue>) -> std::unique_ptr<CommandSink> {
            return std::make_unique<test::FakeWorker>();
        };
        services.local_worker = fake;
        services.google_worker = fake;
        services.edge_worker = [this](std::shared_ptr<UiEventQueue> queue) {
            EdgeWorkerOptions options;
            options.client = service.client_settings();
            return std::make_unique<EdgeTTSWorker>(std::move(queue), std::move(options));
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
    }

    void TearDown() override {
        delete root;
        if (saved_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_tmpdir);
    }

    QPushButton* button(const char* name) const {
        for (QPushButton* widget : root->findChildren<QPushButton*>()) {
            if (widget->accessibleName() == QString::fromUtf8(name))
                return widget;
        }
        ADD_FAILURE() << "no button named " << name;
        return nullptr;
    }

    void click(const char* name) const {
        QPushButton* target = button(name);
        ASSERT_TRUE(target && target->isEnabled()) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    void pick(QComboBox* combo, const std::string& entry) const {
        const int index = combo->findText(QString::fromStdString(entry));
        ASSERT_GE(index, 0) << entry;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Runs the window's loop until its status line reads `expected`.
    void wait_for_status(const std::string& expected) const {
        QElapsedTimer clock;
        clock.start();
        while (app->status_var.get() != expected && clock.elapsed() < 10000)
            test::spin_events(10);
        ASSERT_EQ(app->status_var.get(), expected);
    }

    static std::vector<std::string> entries(QComboBox* combo) {
        std::vector<std::string> texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->itemText(i).toStdString());
        return texts;
    }

    std::string last_played() const {
        std::string played;
        for (const std::string& call : platform->calls) {
            if (call.rfind("play:", 0) == 0)
                played = call.substr(5);
        }
        return played;
    }

    QStringList mp3_files_left() const {
        return QDir(tmp.path()).entryList({"*.mp3"}, QDir::Files);
    }

    void load_edge_voices() {
        pick(app->provider_combo, kEdgeProvider);
        wait_for_status("4 vozes online grátis carregadas");
    }

    QTemporaryDir tmp;
    QTemporaryDir out;
    QByteArray saved_tmpdir;
    test::FakeEdgeService service;
    std::shared_ptr<test::FakePlatformLog> platform = std::make_shared<test::FakePlatformLog>();
    test::FakeDialogs* dialogs = nullptr;
    QWidget* root = nullptr;
    App* app = nullptr;
};

TEST_F(EdgeFlowTest, VoicesByLocalePreviewAndSaveThroughTheWindow) {
    load_edge_voices();
    EXPECT_THAT(entries(app->lang_combo), ElementsAre("de-DE", "en-US", "pt-BR"));
    EXPECT_EQ(app->lang_combo->currentText(), "pt-BR");
    EXPECT_THAT(entries(app->voice_combo),
                ElementsAre("Microsoft Antonio Online (Natural) - Portuguese (Brazil) (Male)",
                            "Microsoft Thalita Online (Natural) - Portuguese (Brazil) (Female)"));
    pick(app->lang_combo, "de-DE");
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("de-DE-KatjaNeural (N/D)"));
    pick(app->lang_combo, "pt-BR");
    pick(app->voice_combo, "Microsoft Thalita Online (Natural) - Portuguese (Brazil) (Female)");
    app->rate_var.set(200.0);
    app->volume_var.set(0.5);
    app->text->setPlainText(QString::fromUtf8("  Olá <b>&</b> ação  "));

    click("🔊 Ouvir");
    wait_for_status("OK");
    const std::string preview = last_played();
    ASSERT_FALSE(preview.empty());
    QByteArray preview_bytes;
    const WavView preview_wav = read_wav(preview, preview_bytes);
    EXPECT_EQ(preview_wav.format.sample_rate, 24000);  // played as the service sent it
    EXPECT_EQ(preview_wav.format.channels, 1);

    click("💾 Gerar WAV");
    const std::string dest = QDir(out.path()).filePath("tts.wav").toStdString();
    wait_for_status("Gerado: " + dest);
    QByteArray saved_bytes;
    const WavView saved = read_wav(dest, saved_bytes);
    EXPECT_EQ(saved.format.sample_rate, 22050);
    EXPECT_EQ(saved.format.channels, 1);
    EXPECT_EQ(saved.format.sample_width, 2);
    EXPECT_GT(saved.data_size, 22050u);  // about half a second

    ASSERT_EQ(service.sessions.size(), 2u);
    for (const test::EdgeSession& session : service.sessions) {
        ASSERT_EQ(session.messages.size(), 2);
        EXPECT_THAT(session.messages[1].toStdString(),
                    HasSubstr("<voice name='Microsoft Server Speech Text to Speech Voice (pt-BR, "
                              "ThalitaMultilingualNeural)'><prosody pitch='+0Hz' rate='+11%' "
                              "volume='-50%'>Olá &lt;b&gt;&amp;&lt;/b&gt; ação</prosody>"));
    }
    EXPECT_THAT(mp3_files_left(), IsEmpty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EdgeFlowTest, ServiceFailuresReachTheStatusLine) {
    load_edge_voices();
    app->text->setPlainText("texto");

    service.refuse_all = true;
    click("💾 Gerar WAV");
    wait_for_status(
        "Serviço Edge recusou o pedido (HTTP 403 Forbidden): token de acesso rejeitado ou relógio "
        "do computador errado");
    EXPECT_TRUE(button("💾 Gerar WAV")->isEnabled());

    service.refuse_all = false;
    test::TurnScript no_audio;
    no_audio.reply = test::TurnScript::Reply::no_audio;
    service.turns.push_back(no_audio);
    click("🔊 Ouvir");
    wait_for_status("O serviço Edge não enviou áudio: a voz ou o texto foram recusados");
    EXPECT_TRUE(last_played().empty());
    EXPECT_THAT(mp3_files_left(), IsEmpty());
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("tts.wav")));
    EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
}  // namespace vozelim
