#pragma once

#include <optional>
#include <string>

class QWidget;

namespace vozelim {

// The window's modal dialogs and its folder chooser; tests answer them with a script.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const std::string& title, const std::string& message) = 0;
    virtual void error(QWidget* parent, const std::string& title, const std::string& message) = 0;
    // The folder the user picked, or nothing when the user cancelled.
    virtual std::optional<std::string> choose_folder(QWidget* parent, const std::string& start) = 0;
};

}  // namespace vozelim
