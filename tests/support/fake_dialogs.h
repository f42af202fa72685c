#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "window/dialogs.h"

namespace vozelim::test {

// Answers the window's dialogs from a script instead of blocking on a modal box.
class FakeDialogs : public Dialogs {
  public:
    struct Shown {
        std::string kind;  // "warning" or "error"
        std::string title;
        std::string message;
    };

    void warning(QWidget* parent, const std::string& title, const std::string& message) override;
    void error(QWidget* parent, const std::string& title, const std::string& message) override;
    std::optional<std::string> choose_folder(QWidget* parent, const std::string& start) override;

    std::vector<Shown> shown;
    std::vector<std::string> folder_starts;
    // The folder chooser's answers in turn; nothing (cancel) once they run out.
    std::deque<std::optional<std::string>> folder_answers;
    // Makes every dialog throw, as a toolkit failure would.
    bool fail = false;
};

}  // namespace vozelim::test
