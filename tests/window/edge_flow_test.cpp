/*
 * Tests the window end to end with a real Edge worker that the customise hook connects to a
 * scripted local Edge service. SetUp prepares the test MP3, zeroes the clock correction and sets
 * the voice list body before AppFixture::SetUp runs. Each test loads the voices, then previews and
 * saves through the buttons. It checks the resulting WAV files, the messages the service recorded,
 * that no MP3 files are left behind, and how refusals appear in the status line.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "audio/wav_io.h"
#include "engines/edge/edge_tts_worker.h"
#include "support/fake_edge_service.h"
#include "support/voice_tables.h"
#include "window/app_fixture.h"

namespace vozelim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// WavView keeps a pointer into the data, so the bytes live in the caller's array and must outlive
// the returned view.
WavView read_wav(const std::string& path, QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    bytes = file.readAll();
    return parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
}

// The window with a real Edge worker that speaks to the fake service.
class EdgeFlowTest : public test::AppFixture {
  protected:
    void SetUp() override {
        test::test_mp3(1);  // made before the temporary folder moves
        edge::set_edge_clock_correction(0);
        service.voice_list_body = test::kEdgeVoiceListJson;
        AppFixture::SetUp();
    }

    // Every Edge worker the window creates gets the window's event queue and the service's client
    // settings, so its requests go to the local service.
    void customise(AppServices& services) override {
        services.edge_worker = [this](std::shared_ptr<engines::UiEventQueue> queue) {
            edge::EdgeWorkerOptions options;
            options.client = service.client_settings();
            return std::make_unique<edge::EdgeTTSWorker>(std::move(queue), std::move(options));
        };
        services.preview_cleanup_ms = 120000;  // the tests read the preview after it plays
    }

    // Both tests expect this list to be empty, meaning the MP3 files made for a preview or a save
    // are removed.
    QStringList mp3_files_left() const {
        return QDir(tmp->path()).entryList({"*.mp3"}, QDir::Files);
    }

    // Four voices match kEdgeVoiceListJson, so this status means the whole list arrived.
    void load_edge_voices() {
        pick(app->provider_combo, kEdgeProvider);
        wait_for_status("4 vozes online grátis carregadas");
    }

    test::FakeEdgeService service;
};

TEST_F(EdgeFlowTest, VoicesByLocalePreviewAndSaveThroughTheWindow) {
    load_edge_voices();
    EXPECT_THAT(entries(app->lang_combo), ElementsAre("de-DE", "en-US", "pt-BR"));
    EXPECT_EQ(app->lang_combo->currentText(), "pt-BR");
    EXPECT_THAT(entries(app->voice_combo),
                ElementsAre("Microsoft Antonio Online (Natural) - Portuguese (Brazil) (Male)",
                            "Microsoft Thalita Online (Natural) - Portuguese (Brazil) (Female)"));
    pick(app->lang_combo, "de-DE");
    // This voice is listed by its short name, with N/D for its missing gender.
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("de-DE-KatjaNeural (N/D)"));
    pick(app->lang_combo, "pt-BR");
    pick(app->voice_combo, "Microsoft Thalita Online (Natural) - Portuguese (Brazil) (Female)");
    // As the SSML check below shows, rate 200 is sent as '+11%' and volume 0.5 as '-50%'.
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
    const std::string dest =
        QDir::toNativeSeparators(QDir(out->path()).filePath("tts.wav")).toStdString();
    wait_for_status("Gerado: " + dest);
    QByteArray saved_bytes;
    const WavView saved = read_wav(dest, saved_bytes);
    // The saved file is 22050 Hz mono 16-bit, while the preview kept the service's 24000 Hz.
    EXPECT_EQ(saved.format.sample_rate, 22050);
    EXPECT_EQ(saved.format.channels, 1);
    EXPECT_EQ(saved.format.sample_width, 2);
    EXPECT_GT(saved.data_size, 22050u);  // about half a second

    // The preview's connection serves the save too: its configuration, then two requests.
    ASSERT_EQ(service.sessions.size(), 1u);
    const QStringList& messages = service.sessions[0].messages;
    ASSERT_EQ(messages.size(), 3);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Path:speech.config"));
    // Both synthesis requests carry the trimmed text with its markup characters escaped.
    for (qsizetype i = 1; i < messages.size(); ++i)
        EXPECT_THAT(messages[i].toStdString(),
                    HasSubstr("<voice name='Microsoft Server Speech Text to Speech Voice (pt-BR, "
                              "ThalitaMultilingualNeural)'><prosody pitch='+0Hz' rate='+11%' "
                              "volume='-50%'>Olá &lt;b&gt;&amp;&lt;/b&gt; ação</prosody>"));
    // Every intermediate MP3 is deleted, and nothing went to a dialog.
    EXPECT_THAT(mp3_files_left(), IsEmpty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EdgeFlowTest, ServiceFailuresReachTheStatusLine) {
    load_edge_voices();
    app->text->setPlainText("texto");

    // While refuse_all is set the service answers every request with 403, and the button is
    // enabled again afterwards.
    service.refuse_all = true;
    click("💾 Gerar WAV");
    wait_for_status(
        "Serviço Edge recusou o pedido (HTTP 403 Forbidden): token de acesso rejeitado ou relógio "
        "do computador errado");
    EXPECT_TRUE(find<QPushButton>("💾 Gerar WAV")->isEnabled());

    service.refuse_all = false;
    // This turn answers without audio, so nothing is played, no MP3 is left and no WAV is written.
    test::TurnScript no_audio;
    no_audio.reply = test::TurnScript::Reply::no_audio;
    service.turns.push_back(no_audio);
    click("🔊 Ouvir");
    wait_for_status("O serviço Edge não enviou áudio: a voz ou o texto foram recusados");
    EXPECT_TRUE(last_played().empty());
    EXPECT_THAT(mp3_files_left(), IsEmpty());
    EXPECT_FALSE(QFile::exists(QDir(out->path()).filePath("tts.wav")));
    EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
}  // namespace vozelim
