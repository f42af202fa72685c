/*
 * Drives the real window through its buttons and fake workers to check what it does once a request
 * is answered. A saved file is converted to the action's rate and written to the output folder,
 * and a preview is played as is and deleted later. Refusals, errors and fatal worker starts show
 * their text and remove the request's temporary file. Each test starts a request with request(),
 * which returns the id and temporary path the window sent, then feeds events through deliver(),
 * which runs one poll of the window's queue. A request keeps the window locked until an answer or
 * release_window() frees it, so tests that start a second request release the window first.
 */
#include <gmock/gmock.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "audio/wav_convert.h"
#include "support/event_wait.h"
#include "window/app_fixture.h"
#include "window/app_probe.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Asks Qt whether a file or folder is at the path; used to see whether the window kept or removed
// a temporary file.
bool exists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// Reads the whole file as bytes; a missing file yields an empty vector, since the stream reads
// nothing.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the little-endian bytes of a 32-bit value, low byte first: 8000 (0x1F40) gives 0x40,
// 0x1F, 0, 0.
std::vector<std::uint8_t> le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// The 32 header bytes after the RIFF size of a 16-bit mono PCM file at `rate`.
std::vector<std::uint8_t> mono16_header(std::uint32_t rate) {
    // Holds the WAVE id, fmt id, fmt size 16, PCM format 1 and one channel. The rate, a byte rate
    // of two bytes per mono sample, block align 2, 16 bits and the data id follow, for 32 bytes in
    // all.
    std::vector<std::uint8_t> h = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0};
    for (auto b : le32(rate))
        h.push_back(b);
    for (auto b : le32(rate * 2))
        h.push_back(b);
    h.insert(h.end(), {2, 0, 16, 0, 'd', 'a', 't', 'a'});
    return h;
}

// Builds the worker's answer to a request; ok false with the error unset or empty exercises the
// window's fallback texts.
engines::UiEvent saved(const std::string& id, bool ok, std::string temp,
                       std::optional<std::string> error = std::nullopt) {
    frame::SavedEvent event;
    event.request_id = id;
    event.ok = ok;
    event.temp_path = std::move(temp);
    event.error = std::move(error);
    return event;
}

// Builds an error event; a missing id makes it answer no request, which release_window() relies
// on.
engines::UiEvent error_for(std::optional<std::string> id, std::optional<std::string> text) {
    return frame::ErrorEvent{std::move(id), std::move(text)};
}

class AppCompletionTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Gives every request some text to speak; lock_window() types filler only when the box is
        // empty, so this text is kept.
        type_text("Teste de voz");
    }

    // Starts a request with a button and returns the request id and temporary path it
    // sent to `sink`.
    std::pair<std::string, std::string> request(QPushButton* button, FakeWorker* sink) {
        // click() asserts that the button is enabled; the last command the fake worker recorded is
        // the one this click sent.
        click(button);
        const frame::Payload& payload = sink->commands.back().payload;
        return {frame::payload_text(payload, "request_id"),
                frame::payload_text(payload, "temp_path")};
    }

    // Builds the full path in the output folder with native separators, the form that the window's
    // status text shows.
    std::string out_path(const std::string& name) const {
        return QDir::toNativeSeparators(QDir(out->path()).filePath(QString::fromStdString(name)))
            .toStdString();
    }

    void use_edge() {
        // Picks Edge, then answers with a one-voice list as the Edge worker would.
        pick(app->provider_combo, "Edge (Online Gratuito)");
        deliver(edge::EdgeVoicesEvent{{{"pt-BR-X", "X", "Female", "pt-BR"}}});
    }

    bool released() const {
        // A request disables the speak button and the provider list, so both being enabled means
        // no request holds the window.
        return app->btn_speak->isEnabled() && app->provider_combo->isEnabled();
    }
};

TEST_F(AppCompletionTest, SavedSaveIsConvertedAtTheProfileRate) {
    app->filename_var.set("aviso.wav");
    const auto [id, temp] = request(app->btn_echolink, local);
    // Writes one second of sound at 22050 Hz, so the 8 kHz result should hold about 8000 samples.
    write_test_wav(temp, 22050, 22050);
    deliver(saved(id, true, temp));

    // The EchoLink action appends _echolink to the chosen name and writes at 8000 Hz, as the
    // header check below shows.
    const std::string dest = out_path("aviso_echolink.wav");
    EXPECT_EQ(app->status_var.get(), "Gerado: " + dest);
    const auto bytes = read_bytes(dest);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
    // Bytes 8 to 40 hold the WAVE id, the fmt chunk and the data id; bytes 40 to 44 hold the data
    // size.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 40),
              mono16_header(8000));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 40, bytes.begin() + 44),
              le32(static_cast<std::uint32_t>(bytes.size() - 44)));
    // 8000 samples of two bytes make 16000; the tolerance of 16 bytes allows eight samples of
    // difference from resampling.
    EXPECT_NEAR(static_cast<double>(bytes.size() - 44), 16000.0, 16.0);  // one second at 8 kHz
    // The worker's temporary file is removed once it has been converted.
    EXPECT_THAT(temp_files(), IsEmpty());
    EXPECT_TRUE(released());
    // The request is over: the same answer again matches nothing.
    deliver(saved(id, true, temp));
    // A second answer for a finished id is handled like one with no record: it sets OK and
    // releases the window.
    EXPECT_EQ(app->status_var.get(), "OK");
}

// The resampling method recorded with the request: the audio layer's band-limited
// conversion with the box ticked, the linear one without, whatever the box says when the
// answer comes.
TEST_F(AppCompletionTest, HighQualityBoxChoosesTheResamplingOfTheFile) {
    // This reference source gets the same second of sound as the worker's file and is converted
    // below with the audio layer to give the expected bytes.
    const std::string source = QDir(tmp->path()).filePath("fonte.wav").toStdString();
    write_test_wav(source, 22050, 22050);
    std::vector<std::vector<std::uint8_t>> written;
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        // Sets the box to the case's state before the request; the click after the request flips
        // it, so the answer arrives with the opposite state.
        if (find<QCheckBox>("🎚 Reamostragem de alta qualidade")->isChecked() != ticked)
            click("🎚 Reamostragem de alta qualidade");
        const auto [id, temp] = request(app->btn_echolink, local);
        write_test_wav(temp, 22050, 22050);
        click("🎚 Reamostragem de alta qualidade");
        deliver(saved(id, true, temp));

        ConversionOptions options;
        options.method = ticked ? ResampleMethod::HighQuality : ResampleMethod::Linear;
        // The expected output is built with normalisation on, so the window's save path must
        // normalise as well.
        options.normalize = true;
        const std::string expected = QDir(tmp->path()).filePath("esperado.wav").toStdString();
        convert_wav_pcm16_mono(source, expected, 8000, options);
        // No filename is set, so the output is tts_echolink.wav; the second pass overwrites the
        // first pass's file.
        written.push_back(read_bytes(out_path("tts_echolink.wav")));
        EXPECT_EQ(written.back(), read_bytes(expected));
    }
    // The two methods must give different bytes, or the test could not tell which one was used.
    EXPECT_NE(written[0], written[1]);
}

TEST_F(AppCompletionTest, FailedConversionIsReportedAndTheTemporaryFileRemoved) {
    const auto [id, temp] = request(app->btn_wav, local);
    deliver(saved(id, true, temp));  // the worker left the file empty: not a WAV
    EXPECT_THAT(app->status_var.get(), StartsWith("Falha ao converter: "));
    // The text after the prefix carries the conversion error, so it must not be empty.
    EXPECT_GT(app->status_var.get().size(), std::string("Falha ao converter: ").size());
    // No partial output file is left behind.
    EXPECT_FALSE(exists(out_path("tts.wav")));
    EXPECT_THAT(temp_files(), IsEmpty());
}

// A destination that cannot be written is no failed conversion: the window says what the
// command line says, with the file named and the system's reason in Portuguese.
TEST_F(AppCompletionTest, FailedWriteNamesTheFileAndTheReason) {
    app->filename_var.set("pasta.wav");
    // A folder at the destination path makes the write fail even though the conversion succeeds.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out_path("pasta.wav"))));
    const auto [id, temp] = request(app->btn_wav, local);
    // 2205 frames, a tenth of a second, is enough sound for the conversion to succeed.
    write_test_wav(temp, 22050, 2205);
    deliver(saved(id, true, temp));
    EXPECT_EQ(app->status_var.get(),
              "Não foi possível gravar " + out_path("pasta.wav") + ": é uma pasta, não um arquivo");
    EXPECT_THAT(temp_files(), IsEmpty());
}

TEST_F(AppCompletionTest, RefusedRequestsShowTheWorkersTextAndLeaveNoTemporaryFile) {
    struct Case {
        // A member pointer lets each case pick its button from the live window.
        QPushButton* App::*button;
        std::optional<std::string> error;
        std::string status;
    };
    // An empty error text is shown as is, blank. Only a missing text gets a default, and the
    // default differs between a save and a preview.
    const Case cases[] = {
        {&App::btn_wav, std::string("Voz indisponível"), "Voz indisponível"},
        {&App::btn_wav, std::string(""), ""},
        {&App::btn_wav, std::nullopt, "Falha ao gerar WAV"},
        {&App::btn_speak, std::string("Texto recusado"), "Texto recusado"},
        {&App::btn_speak, std::string(""), ""},
        {&App::btn_speak, std::nullopt, "Falha ao gerar áudio"},
    };
    for (const auto& c : cases) {
        const auto [id, temp] = request(app->*(c.button), local);
        // The window creates the temporary file when it sends the request, before any answer
        // arrives.
        ASSERT_TRUE(exists(temp));
        // A refusal carries no temporary path; the window removes the file it recorded with the
        // request.
        deliver(saved(id, false, "", c.error));
        EXPECT_EQ(app->status_var.get(), c.status);
        EXPECT_FALSE(exists(temp)) << c.status;
        EXPECT_TRUE(released());
    }
    // Refused previews play nothing.
    EXPECT_THAT(platform->calls, IsEmpty());
    EXPECT_FALSE(exists(out_path("tts.wav")));
    EXPECT_THAT(temp_files(), IsEmpty());
}

TEST_F(AppCompletionTest, PreviewIsPlayedUnconvertedAndRemovedLater) {
    use_edge();
    // Edge previews at 24000 Hz are handed to the player without conversion.
    const auto [id, temp] = request(app->btn_speak, edge);
    write_test_wav(temp, 24000, 100);
    deliver(saved(id, true, temp));
    EXPECT_EQ(app->status_var.get(), "OK");
    // Each play is preceded by stop, so a new preview cuts off the last one.
    EXPECT_THAT(platform->calls, ElementsAre("stop", "play:" + temp));
    // The file outlives the play call; it is removed once the fixture's 50 ms preview cleanup
    // fires, which 200 ms of spinning covers.
    EXPECT_TRUE(exists(temp));
    EXPECT_TRUE(released());
    spin_events(200);
    EXPECT_FALSE(exists(temp));
}

TEST_F(AppCompletionTest, EachPreviewStopsTheSoundBeforePlaying) {
    const auto [first_id, first] = request(app->btn_speak, local);
    // The first preview holds the window, so it is released before the second request is sent.
    release_window();
    const auto [second_id, second] = request(app->btn_speak, local);
    write_test_wav(first, 22050, 10);
    write_test_wav(second, 22050, 10);
    // Both answers arrive in one poll and are handled in order.
    deliver({saved(first_id, true, first), saved(second_id, true, second)});
    EXPECT_THAT(platform->calls, ElementsAre("stop", "play:" + first, "stop", "play:" + second));
}

TEST_F(AppCompletionTest, VanishedPreviewPlaysNothingYetReleasesAndSaysOk) {
    const auto [id, temp] = request(app->btn_speak, local);
    // The worker answers ok but the file is gone, so the window must not hand a missing path to
    // the player.
    QFile::remove(QString::fromStdString(temp));
    deliver(saved(id, true, temp));
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_THAT(platform->calls, IsEmpty());
    EXPECT_TRUE(released());
    // Runs past the cleanup delay while no file is present.
    spin_events(100);
}

TEST_F(AppCompletionTest, SavedWithoutRecordReleasesAndTouchesNoFile) {
    // Locks the window so that a release can be observed.
    lock_window();
    const std::string stray = QDir(tmp->path()).filePath("stray.wav").toStdString();
    write_test_wav(stray, 8000, 10);
    // No pending request has this id; the file never belonged to the window and must stay.
    deliver(saved("00000000-0000-4000-8000-000000000000", true, stray));
    // An answer with no id at all.
    frame::SavedEvent no_id;
    no_id.ok = true;
    deliver(no_id);
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_TRUE(released());
    EXPECT_TRUE(exists(stray));
    EXPECT_THAT(platform->calls, IsEmpty());
}

TEST_F(AppCompletionTest, GooglePreviewIsPlayedOnlyForItsRecordAndAnExistingFile) {
    // Sets a key and picks Google so that previews go to the Google worker.
    app->google_key_var.set("k");
    pick(app->provider_combo, "Google (Online)");
    const auto [id, temp] = request(app->btn_speak, google);
    // Frees the window for the second request and leaves a status that shows whether later events
    // change it.
    release_window("Gerando prévia online...");
    const auto [vanished_id, vanished] = request(app->btn_speak, google);
    write_test_wav(temp, 24000, 10);
    QFile::remove(QString::fromStdString(vanished));

    google::GooglePreviewEvent event;
    event.request_id = vanished_id;
    event.temp_path = vanished;
    // A preview whose file vanished releases the window but leaves the status and the player
    // alone.
    deliver(event);
    EXPECT_EQ(app->status_var.get(), "Gerando prévia online...");
    EXPECT_TRUE(released());
    EXPECT_THAT(platform->calls, IsEmpty());

    event.request_id = "unknown";
    event.temp_path = temp;
    // Locks the window again with another Google request, so any effect of the unknown id could be
    // seen; it changes nothing and keeps the file.
    lock_window();
    deliver(event);
    EXPECT_EQ(app->status_var.get(), "Gerando prévia online...");
    EXPECT_THAT(platform->calls, IsEmpty());
    EXPECT_TRUE(exists(temp));

    // The real id plays even though ok is false.
    event.request_id = id;
    event.ok = false;  // not looked at
    deliver(event);
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_THAT(platform->calls, ElementsAre("stop", "play:" + temp));
    // Answered once: the same event again plays nothing.
    deliver(event);
    EXPECT_THAT(platform->calls, ElementsAre("stop", "play:" + temp));
    // The played preview is deleted after the cleanup delay.
    spin_events(200);
    EXPECT_FALSE(exists(temp));
}

TEST_F(AppCompletionTest, ErrorRemovesTheRequestsFileAndShowsTheText) {
    const auto [preview_id, preview] = request(app->btn_speak, local);
    // An error that names a preview's id ends that request: its file is removed and its text
    // becomes the status.
    deliver(error_for(preview_id, std::string("Falha do motor")));
    EXPECT_EQ(app->status_var.get(), "Falha do motor");
    EXPECT_FALSE(exists(preview));
    EXPECT_TRUE(released());

    const auto [save_id, save] = request(app->btn_wav, local);
    // An empty text is shown empty, not replaced by a default.
    deliver(error_for(save_id, std::string("")));
    EXPECT_EQ(app->status_var.get(), "");
    EXPECT_FALSE(exists(save));

    const auto [other_id, other] = request(app->btn_wav, local);
    deliver(error_for(std::nullopt, std::nullopt));  // a failed voice list
    // With no text the status reads Erro. With no id no request ends, so the pending save's file
    // stays even though the window is released.
    EXPECT_EQ(app->status_var.get(), "Erro");
    EXPECT_TRUE(released());
    EXPECT_TRUE(exists(other));
    // The save is still outstanding and its answer is handled as usual.
    write_test_wav(other, 22050, 100);
    deliver(saved(other_id, true, other));
    // The plain WAV save uses the default name tts.wav.
    EXPECT_EQ(app->status_var.get(), "Gerado: " + out_path("tts.wav"));
}

TEST_F(AppCompletionTest, PlaybackFallsBackToTheShell) {
    // The upper-case extension still picks the player, so the extension check ignores case.
    const std::string wav = QDir(tmp->path()).filePath("a.WAV").toStdString();
    const std::string mp3 = QDir(tmp->path()).filePath("a.mp3").toStdString();
    const std::string dotted = QDir(tmp->path()).filePath(".wav").toStdString();
    // Creates empty files, since only their names and presence matter to the choice.
    for (const auto& path : {wav, mp3, dotted})
        QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly);

    AppProbe::play_audio(*app, wav);
    AppProbe::play_audio(*app, mp3);
    AppProbe::play_audio(*app, dotted);  // a leading dot starts no extension
    // A missing file and an empty path produce no call at all.
    AppProbe::play_audio(*app, QDir(tmp->path()).filePath("missing.wav").toStdString());
    AppProbe::play_audio(*app, "");
    // Only wav reaches the player, after stop; the mp3 and the extensionless .wav are opened with
    // the shell.
    EXPECT_THAT(platform->calls,
                ElementsAre("stop", "play:" + wav, "open:" + mp3, "open:" + dotted));

    platform->calls.clear();
    // When play fails, the shell opens the file instead. When stop fails, play is skipped and the
    // shell opens the file directly.
    platform->fail_play = true;
    AppProbe::play_audio(*app, wav);
    platform->fail_play = false;
    platform->fail_stop = true;
    AppProbe::play_audio(*app, wav);
    EXPECT_THAT(platform->calls,
                ElementsAre("stop", "play:" + wav, "open:" + wav, "stop", "open:" + wav));
}

engines::UiEvent fatal(std::string text) {
    return frame::FatalEvent{std::move(text)};
}

TEST_F(AppCompletionTest, FailedLocalStartLocksOnlyTheLocalActions) {
    // A fatal event from the local worker's start.
    deliver(fatal("espeak-ng ausente"));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, "error");
    EXPECT_EQ(dialogs->shown[0].title, "Erro");
    EXPECT_EQ(dialogs->shown[0].message, "Falha ao iniciar TTS: espeak-ng ausente");
    EXPECT_EQ(app->status_var.get(), "Falha ao iniciar TTS");

    const std::vector<QPushButton*> local_actions = {app->btn_speak,    app->btn_wav,
                                                     app->btn_echolink, app->btn_svxlink,
                                                     app->btn_manage,   app->btn_reload_local};
    const auto expect_local_actions = [&](bool enabled) {
        for (QPushButton* b : local_actions)
            EXPECT_EQ(b->isEnabled(), enabled) << b->text().toStdString();
    };
    expect_local_actions(false);
    // The lists stay usable so that the user can switch to an online provider.
    EXPECT_TRUE(app->provider_combo->isEnabled());
    EXPECT_TRUE(app->voice_combo->isEnabled());
    // A general release does not re-enable the local actions.
    release_window();
    expect_local_actions(false);
    EXPECT_TRUE(app->provider_combo->isEnabled());

    // The online providers work as usual.
    use_edge();
    // With Edge picked, the shared actions and the online reload are enabled.
    for (QPushButton* b : {app->btn_speak, app->btn_wav, app->btn_echolink, app->btn_svxlink,
                           app->btn_reload_online}) {
        EXPECT_TRUE(b->isEnabled());
    }
    const auto [id, temp] = request(app->btn_speak, edge);
    // An Edge request locks the provider list, as any request does.
    EXPECT_FALSE(app->provider_combo->isEnabled());
    write_test_wav(temp, 24000, 10);
    deliver(saved(id, true, temp));
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_TRUE(app->btn_wav->isEnabled());

    // Back on the local provider: its actions are off again, and the stopped worker is
    // not asked for voices it can no longer give.
    const std::size_t asked = local->commands.size();
    pick(app->provider_combo, kLocalProvider);
    expect_local_actions(false);
    EXPECT_EQ(app->status_var.get(), "Falha ao iniciar TTS");
    EXPECT_EQ(local->commands.size(), asked);
    // An unrelated release from Edge must not re-enable the local actions.
    deliver(error_for(std::nullopt, std::string("Edge fora do ar")));
    expect_local_actions(false);
    EXPECT_TRUE(app->provider_combo->isEnabled());
}

TEST_F(AppCompletionTest, FatalEndsEveryPendingLocalRequest) {
    // Leaves two local requests pending, each released so the next can be sent, plus one request
    // on Edge.
    const auto [save_id, save] = request(app->btn_wav, local);
    release_window();
    const auto [preview_id, preview] = request(app->btn_speak, local);
    release_window();
    use_edge();
    const auto [edge_id, edge_temp] = request(app->btn_speak, edge);

    // The fatal event removes the temporary files of both pending local requests.
    deliver(fatal("espeak-ng ausente"));
    EXPECT_FALSE(exists(save));
    EXPECT_FALSE(exists(preview));

    // The online request goes on and is answered as usual.
    write_test_wav(edge_temp, 24000, 10);
    deliver(saved(edge_id, true, edge_temp));
    EXPECT_EQ(app->status_var.get(), "OK");
    // last_played() returns the path of the last play: call.
    EXPECT_EQ(last_played(), edge_temp);

    // The local ones are forgotten: a late answer matches nothing.
    write_test_wav(save, 22050, 10);
    // The preview id is answered with the save's file, which exists, yet neither answer is acted
    // on.
    deliver({saved(save_id, true, save), saved(preview_id, true, save)});
    EXPECT_EQ(app->status_var.get(), "OK");
    EXPECT_FALSE(exists(out_path("tts.wav")));
    EXPECT_EQ(last_played(), edge_temp);
}

TEST_F(AppCompletionTest, ClosingRemovesTheFilesOfPendingRequestsAndOfPlayedPreviews) {
    // This preview is played but not yet cleaned up, since no events are spun past the 50 ms
    // delay.
    const auto [played_id, played] = request(app->btn_speak, local);
    write_test_wav(played, 22050, 10);
    deliver(saved(played_id, true, played));
    ASSERT_EQ(last_played(), played);
    const auto [save_id, save] = request(app->btn_wav, local);
    release_window();
    const auto [preview_id, preview] = request(app->btn_speak, local);
    const std::string stray = QDir(tmp->path()).filePath("outro.wav").toStdString();
    write_test_wav(stray, 8000, 10);
    // Four files: the played preview, the pending save, the pending preview and the stray file.
    ASSERT_EQ(temp_files().size(), 4u);

    root->close();
    // Closing schedules the window's deletion; running deferred deletes carries it out now, so
    // root becomes null and the window's cleanup happens before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.isNull());
    // Only the file that was never the window's stays.
    EXPECT_THAT(temp_files(), ElementsAre("outro.wav"));
}

}  // namespace
}  // namespace vozelim::test
