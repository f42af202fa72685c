/*
 * Builds each test's window with fake workers, player, shell and dialogs, and gives tests helpers
 * that act as the user or as a worker would. SetUp points the system temporary folder at a fresh
 * folder and wires factories that record each provider's fake worker and the UI queue the window
 * hands them. It then lets a subclass adjust the services before the window is made. deliver()
 * pushes events onto that queue and runs one poll of the window, and every helper that answers or
 * releases goes through it.
 */
#include "window/app_fixture.h"
#include "window/app_probe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>

#include "audio/wav_io.h"
#include "support/event_wait.h"
#include "support/fake_shell.h"
#include "support/fake_sound_player.h"

namespace vozelim::test {

void AppFixture::SetUp() {
    tmp = std::make_unique<QTemporaryDir>();
    out = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tmp->isValid() && out->isValid());
    temp_env = std::make_unique<TempDirEnv>(tmp->path());

    platform = std::make_shared<FakePlatformLog>();
    AppServices services;
    // When the window calls a factory, it stores the queue it is given in events and keeps a raw
    // pointer to the worker it makes in the member bound to slot, while the window takes
    // ownership. slot refers to a member of this fixture, so the reference stays valid.
    const auto fake = [this](FakeWorker*& slot) -> WorkerFactory {
        return [this, &slot](std::shared_ptr<engines::UiEventQueue> queue)
                   -> std::unique_ptr<frame::CommandSink> {
            events = queue;
            auto made = std::make_unique<FakeWorker>();
            slot = made.get();
            return made;
        };
    };
    services.local_worker = fake(local);
    services.google_worker = fake(google);
    services.edge_worker = fake(edge);
    // Every player made shares the one log that the shell also writes, so calls holds the stop,
    // play: and open: entries in order.
    services.sound_player = [log = platform] { return std::make_unique<FakeSoundPlayer>(log); };
    services.shell = std::make_unique<FakeShell>(platform);
    auto fake_dialogs = std::make_unique<FakeDialogs>();
    // The raw pointer is kept before ownership moves into the services.
    dialogs = fake_dialogs.get();
    services.dialogs = std::move(fake_dialogs);
    // This delay is short enough that 100 to 200 ms of spinning in a test covers it.
    services.preview_cleanup_ms = 50;
    customise(services);

    // The window is a child of root, so deleting root deletes it; root is a QPointer and becomes
    // null once the widget is deleted.
    root = new QWidget;
    app = new App(root, std::move(services));
    root->setMinimumSize(820, 560);
    app->out_dir_var.set(out->path().toStdString());
}

void AppFixture::TearDown() {
    // A test that closed the window leaves root null, and deleting null does nothing. The
    // temporary folder is restored only after the window's own cleanup has run.
    delete root;
    temp_env.reset();
}

void AppFixture::deliver(const std::vector<engines::UiEvent>& list) {
    for (const auto& event : list)
        events->put(event);
    AppProbe::poll_events(*app);
}

void AppFixture::click(QAbstractButton* button) const {
    // A disabled button ignores the click, so the assertion catches a test that expects an action
    // to run; on failure the helper returns without clicking.
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

void AppFixture::click(const char* name) const {
    QAbstractButton* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    click(button);
}

void AppFixture::wait_for_status(const std::string& expected) const {
    // The status is what is waited for; the deadline only bounds a hang, however slow the
    // machine (an emulated Windows on a loaded one).
    constexpr qint64 kHangMs = 120000;
    // Spins events 10 ms at a time; the assertion reports the last status if the bound is reached.
    QElapsedTimer clock;
    clock.start();
    while (app->status_var.get() != expected && clock.elapsed() < kHangMs)
        spin_events(10);
    ASSERT_EQ(app->status_var.get(), expected);
}

std::vector<std::string> AppFixture::entries(const QComboBox* combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

std::string AppFixture::last_played() const {
    std::string played;
    for (const std::string& call : platform->calls) {
        // rfind at position 0 tests for the play: prefix, substr(5) drops it, and the last match
        // wins.
        if (call.rfind("play:", 0) == 0)
            played = call.substr(5);
    }
    return played;
}

void AppFixture::type_text(const std::string& content) const {
    app->text->setPlainText(QString::fromStdString(content));
}

void AppFixture::pick(QComboBox* combo, const std::string& entry) const {
    const int index = combo->findText(QString::fromStdString(entry));
    ASSERT_GE(index, 0) << entry;
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it
    // is emitted here as a user's pick would emit it.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

std::vector<std::string> AppFixture::temp_files() const {
    std::vector<std::string> names;
    for (const QString& name : QDir(tmp->path()).entryList(QDir::Files)) {
        names.push_back(name.toStdString());
    }
    return names;
}

void AppFixture::write_test_wav(const std::string& path, int rate, int frames) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // A sawtooth from -5000 to 4900 that repeats every 100 samples, stored low byte first.
        const auto sample = static_cast<std::int16_t>((i % 100) * 100 - 5000);
        data[2 * i] = static_cast<std::uint8_t>(sample & 0xff);
        data[2 * i + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
    }
    write_wav(path, WavFormat{1, 2, rate}, data.data(), data.size());
}

void AppFixture::lock_window() const {
    // Keeps any text the test typed; only an empty box gets filler.
    if (app->text->toPlainText().trimmed().isEmpty())
        type_text("ocupado");
    click(app->btn_speak);
    ASSERT_FALSE(app->btn_speak->isEnabled());
}

void AppFixture::release_window(const std::string& status) {
    deliver(frame::error_event(std::nullopt, status));
}

std::string AppFixture::answer_last(const FakeWorker* sink, int rate, int frames) {
    EXPECT_FALSE(sink->commands.empty());
    // Returns early so that back() is never called on an empty list.
    if (sink->commands.empty())
        return {};
    const frame::Payload& payload = sink->commands.back().payload;
    const std::string temp = frame::payload_text(payload, "temp_path");
    write_test_wav(temp, rate, frames);
    deliver(frame::saved_event(frame::payload_text(payload, "request_id"), temp));
    return temp;
}

int AppFixture::wav_rate(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // In a canonical header the sample rate is the 32-bit little-endian value at bytes 24 to 27,
    // so 28 bytes are needed; 22050 (0x5622) is stored as 0x22, 0x56, 0, 0.
    const QByteArray head = file.read(28);
    if (head.size() < 28)
        return 0;
    const auto byte = [&head](int i) {
        return static_cast<unsigned>(static_cast<uint8_t>(head[i]));
    };
    return static_cast<int>(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24);
}

}  // namespace vozelim::test
