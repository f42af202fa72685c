/*
 * Helpers for the command-line tests: reading back a WAV the program wrote, briefly running Qt
 * events while a child runs, and a fixture giving each test a work folder and a temporary folder.
 * SetUp builds the child's environment, launch and cli start the program in the work folder with
 * it, and files lists what it left there. TearDown then requires the temporary folder to be empty
 * and no ".vozelim-" file to remain in the work folder.
 */
#include "cli/cli_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vozelim::test {

int WrittenWav::peak() const {
    // Largest absolute sample, held in int so that -32768 gives 32768 without overflowing int16.
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(int{sample}));
    return peak;
}

WrittenWav read_written_wav(const std::string& path) {
    WrittenWav wav;
    // A sample rate of 0 marks a file that could not be opened or parsed, so tests can tell that
    // apart from a real format.
    wav.format.sample_rate = 0;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    wav.bytes = file.readAll().toStdString();
    try {
        const WavView view =
            parse_wav(reinterpret_cast<const std::uint8_t*>(wav.bytes.data()), wav.bytes.size());
        wav.format = view.format;
        // Only 16-bit audio is decoded into samples, each pair read low byte first; a trailing odd
        // byte is dropped.
        if (view.format.sample_width == 2) {
            for (std::size_t i = 0; i + 1 < view.data_size; i += 2)
                wav.samples.push_back(
                    static_cast<std::int16_t>(view.data[i] | (view.data[i + 1] << 8)));
        }
    } catch (const std::exception&) {
        wav.format.sample_rate = 0;
    }
    return wav;
}

void spin_qt() {
    // Handles at most 5 ms of pending events, so objects in this process, such as a local service,
    // can answer while a child is awaited.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void CliFixture::SetUp() {
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(temp.isValid());
    environment = current_environment();
    // Drops service and display settings inherited from the caller, so no run reaches a real
    // service or display.
    for (const char* name : {"VOZELIM_GOOGLE_API_KEY", "VOZELIM_GOOGLE_URL", "VOZELIM_EDGE_URL",
                             "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment = without_variable(std::move(environment), name);
    // Points TMPDIR at the test's own folder so TearDown can see anything left behind.
    environment = with_variable(std::move(environment), "TMPDIR", temp.path().toStdString());
}

void CliFixture::TearDown() {
    // Nothing may stay in the temporary folder: not the run's own folder, not a worker's file.
    EXPECT_THAT(QDir(temp.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .join(QLatin1Char(' '))
                    .toStdString(),
                ::testing::IsEmpty());
    // Nor a file half-written beside a destination.
    for (const auto& name : files())
        EXPECT_THAT(name, ::testing::Not(::testing::HasSubstr(".vozelim-")));
}

ProcessLaunch CliFixture::launch(std::vector<std::string> args, std::string input) const {
    ProcessLaunch process;
    process.argv.push_back(VOZELIM_CLI_PATH);
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.environment = environment;
    process.working_directory = work.path().toStdString();
    process.input = std::move(input);
    return process;
}

ProcessResult CliFixture::cli(std::vector<std::string> args, std::string input,
                              const std::function<void()>& idle) const {
    // A child gets at most 60000 ms.
    return run_process(launch(std::move(args), std::move(input)), 60000, idle);
}

std::string CliFixture::at(const std::string& relative) const {
    return QDir(work.path()).filePath(QString::fromStdString(relative)).toStdString();
}

std::vector<std::string> CliFixture::files() const {
    std::vector<std::string> names;
    // Hidden files and subfolders are included so leftovers show; sorting lets tests compare with
    // ElementsAre.
    QDirIterator it(work.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(work.path());
    while (it.hasNext())
        names.push_back(root.relativeFilePath(it.next()).toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

void CliFixture::write_text(const std::string& relative, const std::string& content) const {
    const QString path = QString::fromStdString(at(relative));
    // Creates parent folders so relative paths containing folders can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(content.data(), static_cast<qint64>(content.size()));
}

}  // namespace vozelim::test
