/*
 * Tests the requests the window builds when text is spoken or saved. Each click checks the text,
 * creates an empty temporary WAV and sends one command to the chosen provider's worker. The test
 * then checks the command name, its payload fields, the status line and which widgets are locked.
 * SetUp gives the local provider one voice and types text with blank space around it, so each test
 * starts with the worker's initial "voices" command as commands[0]. Answers are fed back through
 * answer_last or a saved event, which shows how a request becomes playback or a file in the output
 * folder.
 */
#include <gmock/gmock.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include "window/app_fixture.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the payload's keys in its own iteration order; the expectations below list them
// alphabetically.
std::vector<std::string> keys(const frame::Payload& payload) {
    std::vector<std::string> result;
    for (const auto& entry : payload)
        result.push_back(entry.first);
    return result;
}

class AppRequestsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        deliver(local::LocalVoicesEvent{{{"pt-br-id", "Zélia", "", {"pt-BR"}}}});
        // The spaces and newlines around the text are trimmed before it is sent, so requests carry
        // "Olá, mundo!".
        type_text("  Olá, mundo!\n\n");
    }

    // Native separators, because the status line reports the saved path that way.
    std::string out_path(const std::string& name) const {
        return QDir::toNativeSeparators(QDir(out->path()).filePath(QString::fromStdString(name)))
            .toStdString();
    }

    // The request id and temporary file of a command, checked for their form.
    void expect_request_fields(const frame::Payload& payload) {
        const std::string id = frame::payload_text(payload, "request_id");
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                       "[0-9a-f]{12}$")
                        .match(QString::fromStdString(id))
                        .hasMatch())
            << id;
        const QFileInfo temp(QString::fromStdString(frame::payload_text(payload, "temp_path")));
        EXPECT_TRUE(temp.exists());
        EXPECT_EQ(temp.size(), 0);
        EXPECT_EQ(temp.absolutePath(), QFileInfo(tmp->path()).absoluteFilePath());
        EXPECT_TRUE(temp.fileName().endsWith(".wav"));
    }

    void use_edge() {
        pick(app->provider_combo, "Edge (Online Gratuito)");
        deliver(edge::EdgeVoicesEvent{{{"pt-BR-FranciscaNeural", "Francisca", "Female", "pt-BR"}}});
    }

    void use_google() {
        // The key keeps its blanks and the language gets blanks too: the Google test shows the key
        // sent as typed and the language code trimmed to "pt-BR".
        app->google_key_var.set(" chave ");
        pick(app->provider_combo, "Google (Online)");
        deliver(google::GoogleVoicesEvent{{{"pt-BR-Neural2-A", "FEMALE", {"pt-BR"}}}});
        app->language_var.set(" pt-BR ");
    }
};

TEST_F(AppRequestsTest, EmptyTextIsRefusedByEveryButton) {
    // Blank space of every kind counts as empty, the no-break space U+00A0 included. Each of the
    // four buttons shows its own warning and sends nothing.
    type_text(" \n\t\u00a0\n ");
    for (QPushButton* button :
         {app->btn_speak, app->btn_wav, app->btn_echolink, app->btn_svxlink}) {
        click(button);
    }
    ASSERT_EQ(dialogs->shown.size(), 4u);
    for (const auto& shown : dialogs->shown) {
        EXPECT_EQ(shown.title, "Atenção");
        EXPECT_EQ(shown.message, "Digite algum texto primeiro.");
    }
    // Only the initial "voices" command was ever sent.
    EXPECT_EQ(local->names().size(), 1u);
    EXPECT_THAT(temp_files(), IsEmpty());
    EXPECT_TRUE(app->btn_speak->isEnabled());
}

TEST_F(AppRequestsTest, LocalPreviewSendsSaveWithTheWholeSpeed) {
    // The speed is truncated, not rounded: 200.9 goes out as the integer 200, not 201.
    app->rate_var.set(200.9);
    app->volume_var.set(0.5);
    click(app->btn_speak);
    ASSERT_EQ(local->commands.size(), 2u);
    // commands[0] is the voices request made at start-up, so the preview is the second command.
    const frame::WorkerCommand& command = local->commands[1];
    EXPECT_EQ(command.cmd, "save");
    EXPECT_THAT(keys(command.payload),
                ElementsAre("rate", "request_id", "temp_path", "text", "voice_id", "volume"));
    EXPECT_EQ(std::get<long long>(command.payload.at("rate")), 200);
    EXPECT_EQ(std::get<double>(command.payload.at("volume")), 0.5);
    EXPECT_EQ(frame::payload_text(command.payload, "text"), "Olá, mundo!");
    EXPECT_EQ(frame::payload_text(command.payload, "voice_id"), "pt-br-id");
    expect_request_fields(command.payload);

    EXPECT_FALSE(app->btn_speak->isEnabled());
    EXPECT_EQ(app->status_var.get(), "Gerando prévia...");

    // Recorded as a preview of that file: its answer plays it, unconverted.
    const std::string temp = answer_last(local);
    EXPECT_EQ(last_played(), temp);
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_EQ(wav_rate(temp), 22050);
}

TEST_F(AppRequestsTest, EdgePreviewSendsProsodyTexts) {
    use_edge();
    app->rate_var.set(100.0);
    app->volume_var.set(0.1);
    click(app->btn_speak);
    ASSERT_EQ(edge->commands.size(), 2u);
    const frame::WorkerCommand& command = edge->commands[1];
    EXPECT_EQ(command.cmd, "synthesize");
    EXPECT_THAT(keys(command.payload),
                ElementsAre("rate", "request_id", "temp_path", "text", "voice_id", "volume"));
    // The percentages are relative to the defaults of speed 180 and volume 1.0. Speed 100 is
    // 100/180 − 1 ≈ −44.4%, sent as "-44%". Volume 0.1 is 0.1 − 1 = −90%, sent as "-90%".
    EXPECT_EQ(std::get<std::string>(command.payload.at("rate")), "-44%");
    EXPECT_EQ(std::get<std::string>(command.payload.at("volume")), "-90%");
    EXPECT_EQ(frame::payload_text(command.payload, "voice_id"), "pt-BR-FranciscaNeural");
    expect_request_fields(command.payload);
    EXPECT_EQ(app->status_var.get(), "Gerando prévia online grátis...");
}

// The Google preview asks for 24000 Hz even when the SVXLink profile is chosen; only saves use the
// profile's rate.
TEST_F(AppRequestsTest, GooglePreviewAlwaysAsksFor24000Hz) {
    use_google();
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    click(app->btn_speak);
    ASSERT_EQ(google->commands.size(), 2u);
    const frame::WorkerCommand& command = google->commands[1];
    EXPECT_EQ(command.cmd, "synthesize");
    EXPECT_THAT(keys(command.payload),
                ElementsAre("api_key", "language_code", "purpose", "request_id", "sample_rate",
                            "temp_path", "text", "voice_name"));
    EXPECT_EQ(std::get<std::string>(command.payload.at("purpose")), "preview");
    EXPECT_EQ(std::get<long long>(command.payload.at("sample_rate")), 24000);
    // The key goes out exactly as typed, blanks included, while the language code is trimmed.
    EXPECT_EQ(frame::payload_text(command.payload, "api_key"), " chave ");
    EXPECT_EQ(frame::payload_text(command.payload, "language_code"), "pt-BR");
    EXPECT_EQ(frame::payload_text(command.payload, "voice_name"), "pt-BR-Neural2-A");
    expect_request_fields(command.payload);
    EXPECT_EQ(app->status_var.get(), "Gerando prévia online...");
}

TEST_F(AppRequestsTest, SaveUsesTheProfileOfTheList) {
    use_google();
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    app->filename_var.set("aviso");
    app->normalize_var.set(false);
    click(app->btn_wav);
    const frame::WorkerCommand& command = google->commands.back();
    EXPECT_EQ(std::get<std::string>(command.payload.at("purpose")), "save");
    EXPECT_EQ(std::get<long long>(command.payload.at("sample_rate")), 16000);
    expect_request_fields(command.payload);
    EXPECT_EQ(app->status_var.get(), "Gerando (SVXLink (16000 Hz))...");
    // While the save runs the provider list is locked too, not only the buttons.
    EXPECT_FALSE(app->provider_combo->isEnabled());

    // The answer becomes that file at the profile's rate, not normalised (the sound the
    // worker wrote peaks at 5000).
    const std::string temp = answer_last(google, 16000, 1600);
    EXPECT_EQ(app->status_var.get(), "Gerado: " + out_path("aviso.wav"));
    EXPECT_EQ(wav_rate(out_path("aviso.wav")), 16000);
    EXPECT_EQ(QFileInfo(QString::fromStdString(out_path("aviso.wav"))).size(), 44 + 3200);
    QFile file(QString::fromStdString(out_path("aviso.wav")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int peak = 0;
    // Reads each little-endian signed 16-bit sample after the 44-byte header and keeps the largest
    // magnitude. A peak of exactly 5000 shows the samples were not scaled.
    for (int i = 44; i + 1 < bytes.size(); i += 2)
        peak = std::max(
            peak, std::abs(static_cast<int>(static_cast<std::int16_t>(
                      static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8))));
    EXPECT_EQ(peak, 5000);
    // Once the answer is converted into the output file, the temporary file is deleted.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(temp)));
}

TEST_F(AppRequestsTest, LocalAndEdgeSavesSendTheSameFieldsAsTheirPreviews) {
    click(app->btn_wav);
    EXPECT_EQ(local->commands.back().cmd, "save");
    // With the speed untouched, the local save sends the default 180. Edge sends the same defaults
    // as "+0%", since they match the reference values.
    EXPECT_EQ(std::get<long long>(local->commands.back().payload.at("rate")), 180);
    EXPECT_EQ(app->status_var.get(), "Gerando (Normal (22050 Hz))...");
    // No answer arrives, so the window is freed by hand before the Edge save.
    release_window();
    use_edge();
    click(app->btn_wav);
    const frame::Payload& payload = edge->commands.back().payload;
    EXPECT_EQ(std::get<std::string>(payload.at("rate")), "+0%");
    EXPECT_EQ(std::get<std::string>(payload.at("volume")), "+0%");
    // Both temporary files stay because neither request was answered.
    EXPECT_EQ(temp_files().size(), 2u);
}

TEST_F(AppRequestsTest, PresetsUseTheStemOfTheFileName) {
    struct Case {
        const char* filename;
        // A pointer to the App member, so each case picks its button through app->*button.
        QPushButton* App::*button;
        const char* dest;
        int rate;
    };
    // Cases: a .wav stem gets the preset's suffix; an empty or blank name falls back to "tts";
    // folders in the name are dropped; and any extension, .mp3 included, is replaced.
    const Case cases[] = {
        {"aviso.wav", &App::btn_echolink, "aviso_echolink.wav", 8000},
        {"", &App::btn_echolink, "tts_echolink.wav", 8000},
        {"  ", &App::btn_svxlink, "tts_svxlink.wav", 16000},
        {"sub/dir/aviso.mp3", &App::btn_svxlink, "aviso_svxlink.wav", 16000},
        {"aviso.mp3", &App::btn_echolink, "aviso_echolink.wav", 8000},
    };
    for (const auto& c : cases) {
        app->filename_var.set(c.filename);
        click(app->*(c.button));
        EXPECT_EQ(app->status_var.get(), c.rate == 8000 ? "Gerando (EchoLink (8000 Hz))..."
                                                        : "Gerando (SVXLink (16000 Hz))...");
        // Answering ends each request, so the next case's click is accepted.
        answer_last(local);
        EXPECT_EQ(app->status_var.get(), "Gerado: " + out_path(c.dest)) << c.filename;
        EXPECT_EQ(wav_rate(out_path(c.dest)), c.rate) << c.filename;
    }
    // "💾 Gerar WAV" keeps another extension and adds ".wav".
    click(app->btn_wav);
    answer_last(local);
    EXPECT_EQ(app->status_var.get(), "Gerado: " + out_path("aviso.mp3.wav"));
}

TEST_F(AppRequestsTest, TemporaryFileThatCannotBeCreatedLeavesEverythingAsItWas) {
    // A plain file where the temporary folder should be: nothing can be created in it,
    // whoever runs the test. A missing folder is the other way to fail.
    const QString not_a_folder = tmp->path() + "/not_a_folder";
    QFile(not_a_folder).open(QIODevice::WriteOnly);
    app->status_var.set("antes");
    for (const QString& folder : {not_a_folder, tmp->path() + "/missing"}) {
        // Both kinds of broken temporary folder are tried with both buttons. Not one command goes
        // out, the window stays free and the earlier status text is kept.
        temp_env->set(folder);
        click(app->btn_speak);
        click(app->btn_wav);
    }
    EXPECT_EQ(local->commands.size(), 1u);
    EXPECT_TRUE(app->btn_speak->isEnabled());
    EXPECT_EQ(app->status_var.get(), "antes");
}

// A worker that cannot take the command: the action ends with the failure in the status
// line, nothing outstanding, the window free.
TEST_F(AppRequestsTest, FailureInAnActionReachesTheStatusLine) {
    local->fail_submit = true;
    for (QPushButton* button :
         {app->btn_speak, app->btn_wav, app->btn_echolink, app->btn_svxlink}) {
        app->status_var.set("antes");
        click(button);
        EXPECT_EQ(app->status_var.get(), "Erro interno: submit failed")
            << button->text().toStdString();
        EXPECT_TRUE(app->btn_speak->isEnabled());
    }
    // Reloading the local voices is an action too, and it fails the same way.
    click(app->btn_reload_local);
    EXPECT_EQ(app->status_var.get(), "Erro interno: submit failed");
    // The count stays at the initial voices request, and the temporary files made for the failed
    // requests are not left behind.
    EXPECT_EQ(local->commands.size(), 1u);
    EXPECT_THAT(temp_files(), IsEmpty());

    // The provider's observer and the language list are actions too.
    edge->fail_submit = true;
    pick(app->provider_combo, "Edge (Online Gratuito)");
    EXPECT_EQ(app->status_var.get(), "Erro interno: submit failed");
    // The failure happens after the provider change has been applied: the provider variable holds
    // Edge and the language row is shown.
    EXPECT_EQ(app->provider_var.get(), "Edge (Online Gratuito)");
    EXPECT_FALSE(app->lang_row->isHidden());
}

// Days of speech cannot fit in a WAV file: every button refuses at once in the status line,
// naming the limit, and nothing is sent.
TEST_F(AppRequestsTest, TextTooLongForAWavIsRefusedBeforeSpeaking) {
    std::string text;
    // Repeats the sentence until the text reaches at least two million bytes. This is checked with
    // radio text both off and on, so the expansion of radio text is not what triggers the refusal.
    while (text.size() < 2 * 1000 * 1000)
        text += "Boletim da rede de repetidoras, edição de domingo. ";
    type_text(text);
    for (const bool radio_text : {false, true}) {
        app->radio_text_var.set(radio_text);
        for (QPushButton* button :
             {app->btn_speak, app->btn_wav, app->btn_echolink, app->btn_svxlink}) {
            app->status_var.set("antes");
            click(button);
            EXPECT_EQ(app->status_var.get(),
                      "Texto longo demais: a fala passaria do limite de um arquivo WAV (4 GiB, "
                      "cerca de 24 horas de áudio)")
                << button->text().toStdString();
            EXPECT_TRUE(app->btn_speak->isEnabled());
        }
    }
    // Nothing was sent beyond the start-up voices request, and no temporary file was made.
    EXPECT_EQ(local->commands.size(), 1u);
    EXPECT_THAT(temp_files(), IsEmpty());
}

TEST_F(AppRequestsTest, EachRequestHasItsOwnIdAndFile) {
    click(app->btn_speak);
    // Without a release the second click would find the window still busy.
    release_window();
    click(app->btn_speak);
    const frame::Payload& a = local->commands[1].payload;
    const frame::Payload& b = local->commands[2].payload;
    EXPECT_NE(frame::payload_text(a, "request_id"), frame::payload_text(b, "request_id"));
    EXPECT_NE(frame::payload_text(a, "temp_path"), frame::payload_text(b, "temp_path"));
    EXPECT_EQ(temp_files().size(), 2u);
    // Both are recorded: each answer plays its own file.
    for (const frame::Payload* payload : {&a, &b}) {
        const std::string temp = frame::payload_text(*payload, "temp_path");
        write_test_wav(temp, 22050, 10);
        deliver(frame::saved_event(frame::payload_text(*payload, "request_id"), temp));
        EXPECT_EQ(last_played(), temp);
    }
}

}  // namespace
}  // namespace vozelim::test
