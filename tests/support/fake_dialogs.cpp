#include "support/fake_dialogs.h"

#include <stdexcept>

namespace vozelim::test {

void FakeDialogs::warning(QWidget*, const std::string& title, const std::string& message) {
    shown.push_back({"warning", title, message});
    // Recorded before throwing, so a failed dialog still appears in shown.
    if (fail)
        throw std::runtime_error("dialog failed");
}

void FakeDialogs::error(QWidget*, const std::string& title, const std::string& message) {
    shown.push_back({"error", title, message});
    if (fail)
        throw std::runtime_error("dialog failed");
}

std::optional<std::string> FakeDialogs::choose_folder(QWidget*, const std::string& start) {
    folder_starts.push_back(start);
    // Running out of answers means cancel; start is still recorded.
    if (folder_answers.empty())
        return std::nullopt;
    auto answer = folder_answers.front();
    folder_answers.pop_front();
    return answer;
}

}  // namespace vozelim::test
