#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_dialogs.h"
#include "support/fake_platform_log.h"
#include "support/fake_worker.h"
#include "support/temp_dir_env.h"
#include "window/app.h"

namespace vozelim::test {

// A real window driven through its widgets, with fake workers, player, shell and dialogs.
// The system's temporary folder is a fresh folder of the test's own, so that tests can
// see which temporary files the window leaves behind.
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the window is made: tests of a real worker put its factory here.
    virtual void customise(AppServices& /*services*/) {}

    // Puts the events on the UI queue and runs one pump tick.
    void deliver(const std::vector<engines::UiEvent>& events);
    void deliver(const engines::UiEvent& event) { deliver(std::vector<engines::UiEvent>{event}); }

    // The widget of that type whose accessible name is `name`.
    template <typename W>
    W* find(const char* name) const {
        for (W* widget : root->findChildren<W*>()) {
            if (widget->accessibleName() == QString::fromUtf8(name))
                return widget;
        }
        ADD_FAILURE() << "no widget named " << name;
        return nullptr;
    }

    void click(QAbstractButton* button) const;
    // Clicks the button of that accessible name, which must be enabled.
    void click(const char* name) const;
    // Types into the text box, as the user would.
    void type_text(const std::string& content) const;
    // Picks an entry of a list, as the user would.
    void pick(QComboBox* combo, const std::string& entry) const;

    // Runs the window's loop until its status line reads `expected` (ten seconds at most).
    void wait_for_status(const std::string& expected) const;
    // The entries a list offers, in order.
    static std::vector<std::string> entries(const QComboBox* combo);
    // The path of the last sound the fake player was asked to play; empty when none.
    std::string last_played() const;

    // Locks the window as a request does: a preview that is never answered (some text is
    // typed first when the box is empty).
    void lock_window() const;
    // Releases it as every "error" does, here one that answers no request (a failed voice
    // list), which leaves `status` in the status line.
    void release_window(const std::string& status = "");
    // Answers the last request sent to `sink` as its worker would: `frames` samples of sound
    // at `rate` written into the request's temporary file, then "saved" with that file.
    // Returns the file.
    std::string answer_last(const FakeWorker* sink, int rate = 22050, int frames = 2205);
    // The sample rate in a WAV file's header; 0 when there is none.
    static int wav_rate(const std::string& path);

    // The files now in the test's temporary folder.
    std::vector<std::string> temp_files() const;
    // Writes a 16-bit mono WAV of `frames` samples at `rate` Hz.
    static void write_test_wav(const std::string& path, int rate, int frames);

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<QTemporaryDir> out;
    std::unique_ptr<TempDirEnv> temp_env;  // the temporary folder is `tmp`
    QPointer<QWidget> root;
    App* app = nullptr;
    FakeWorker* local = nullptr;
    FakeWorker* google = nullptr;
    FakeWorker* edge = nullptr;
    FakeDialogs* dialogs = nullptr;
    std::shared_ptr<FakePlatformLog> platform;
    std::shared_ptr<engines::UiEventQueue> events;
};

}  // namespace vozelim::test
