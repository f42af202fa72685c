// The command line and the window make the same bytes for the same choices: the window
// driven in-process with the real local worker, the command line as a process.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_fixture.h"
#include "engines/local/tts_worker.h"
#include "support/child_process.h"
#include "window/app_fixture.h"

namespace vozelim {
namespace {

struct SameFileCase {
    const char* name;
    const char* text;
    double rate;
    double volume;
    bool normalize;
    bool high_quality;          // the window's box; the command line's default
    bool radio_text;            // the window's box; --texto-literal otherwise
    const char* profile_label;  // for "💾 Gerar WAV"; empty for a preset button
    const char* button;
    const char* written;  // the file both write
    std::vector<std::string> cli_args;
};

void PrintTo(const SameFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CliMatchesWindowTest : public test::AppFixture,
                             public ::testing::WithParamInterface<SameFileCase> {
  protected:
    void customise(AppServices& services) override {
        services.local_worker = [](std::shared_ptr<engines::UiEventQueue> queue) {
            return std::make_unique<local::TTSWorker>(std::move(queue));
        };
    }

    // The process has one eSpeak NG engine at a time: the next test's waits for this one.
    void TearDown() override {
        app->worker->submit("quit");
        AppFixture::TearDown();
    }

    // Runs the window's loop until the local voices are in.
    void wait_for_voices() {
        QElapsedTimer timer;
        timer.start();
        while (app->voice_label_var.get().empty() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(app->voice_label_var.get().empty());
    }
};

// eSpeak NG's samples depend on what the same process synthesised before (a sample counter
// and the voice's smoothing run on from one text to the next), so only a process's first
// synthesis can be held against a fresh vozelim-cli. ctest runs every case in a process of
// its own; a run of the whole binary checks the first case only.
bool first_synthesis_in_this_process() {
    static bool first = true;
    return std::exchange(first, false);
}

TEST_P(CliMatchesWindowTest, SameBytes) {
    const SameFileCase& c = GetParam();
    if (!first_synthesis_in_this_process())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    wait_for_voices();
    app->text->setPlainText(QString::fromUtf8(c.text));
    app->rate_var.set(c.rate);
    app->volume_var.set(c.volume);
    app->normalize_var.set(c.normalize);
    app->high_quality_var.set(c.high_quality);
    app->radio_text_var.set(c.radio_text);
    if (*c.profile_label != 0)
        pick(app->profile_combo, c.profile_label);
    app->filename_var.set("aviso.wav");
    click(c.button);
    const std::string window_file = QDir(out->path()).filePath(c.written).toStdString();
    wait_for_status("Gerado: " + window_file);

    QTemporaryDir cli_folder;
    QTemporaryDir cli_temp;
    test::ProcessLaunch launch;
    launch.argv = {VOZELIM_CLI_PATH, "-o", "aviso.wav"};
    launch.argv.insert(launch.argv.end(), c.cli_args.begin(), c.cli_args.end());
    if (!c.radio_text)
        launch.argv.push_back("--texto-literal");
    launch.argv.push_back(c.text);
    launch.environment =
        test::with_variable(test::without_variable(test::current_environment(), "QT_QPA_PLATFORM"),
                            "TMPDIR", cli_temp.path().toStdString());
    launch.working_directory = cli_folder.path().toStdString();
    const auto result = test::run_process(launch);
    ASSERT_EQ(result.exit_status, 0) << result.err;

    const auto window_wav = test::read_written_wav(window_file);
    const auto cli_wav =
        test::read_written_wav(QDir(cli_folder.path()).filePath(c.written).toStdString());
    ASSERT_GT(window_wav.samples.size(), 1000u);
    EXPECT_TRUE(window_wav.bytes == cli_wav.bytes)
        << window_wav.bytes.size() << " bytes against " << cli_wav.bytes.size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMatchesWindowTest,
    ::testing::Values(SameFileCase{"defaults",
                                   "Bom dia, estação.",
                                   180.0,
                                   1.0,
                                   true,
                                   true,
                                   false,
                                   "Normal (22050 Hz)",
                                   "💾 Gerar WAV",
                                   "aviso.wav",
                                   {}},
                      SameFileCase{"echolink_slow_quiet_raw",
                                   "Atenção: repetidor em manutenção.",
                                   120.7,
                                   0.5,
                                   false,
                                   false,
                                   false,
                                   "EchoLink (8000 Hz)",
                                   "💾 Gerar WAV",
                                   "aviso.wav",
                                   {"--perfil", "echolink", "--velocidade", "120", "--volume",
                                    "0.5", "--sem-normalizar", "--reamostragem", "linear"}},
                      SameFileCase{"svxlink_preset_fast",
                                   "Boa noite a todos.",
                                   250.0,
                                   0.8,
                                   true,
                                   false,
                                   false,
                                   "",
                                   "📡 Preset SVXLink",
                                   "aviso_svxlink.wav",
                                   {"--preset", "svxlink", "--velocidade", "250", "--volume", "0.8",
                                    "--reamostragem=linear"}},
                      SameFileCase{"echolink_preset",
                                   "Estação PY2XYZ.",
                                   180.0,
                                   1.0,
                                   true,
                                   true,
                                   true,
                                   "",
                                   "📻 Preset EchoLink",
                                   "aviso_echolink.wav",
                                   {"--preset", "echolink"}},
                      SameFileCase{"echolink_linear",
                                   "Estação PY2XYZ.",
                                   180.0,
                                   1.0,
                                   true,
                                   false,
                                   false,
                                   "EchoLink (8000 Hz)",
                                   "💾 Gerar WAV",
                                   "aviso.wav",
                                   {"--perfil", "echolink", "--reamostragem", "linear"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vozelim
