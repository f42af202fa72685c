/*
 * Declares the Qt-backed Dialogs used by the real program; each override opens a modal dialog
 * parented to the given widget.
 */
#pragma once

#include "window/dialogs.h"

namespace vozelim {

// QMessageBox and the system's folder chooser.
class QtDialogs : public Dialogs {
  public:
    void warning(QWidget* parent, const std::string& title, const std::string& message) override;
    void error(QWidget* parent, const std::string& title, const std::string& message) override;
    std::optional<std::string> choose_folder(QWidget* parent, const std::string& start) override;
};

}  // namespace vozelim
