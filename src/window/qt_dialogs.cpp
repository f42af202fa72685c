/*
 * Implements Dialogs with Qt widgets. warning and error share one modal message box and differ
 * only in its icon. choose_folder wraps the system's directory picker and reports a cancel as an
 * empty optional.
 */
#include "window/qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vozelim {
namespace {

// Messages can carry a worker's or a service's text: shown as plain text, never markup.
void show_message(QWidget* parent, QMessageBox::Icon icon, const std::string& title,
                  const std::string& message) {
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // Blocks until the user closes the box, so callers continue only after it is dismissed.
    box.exec();
}

}  // namespace

void QtDialogs::warning(QWidget* parent, const std::string& title, const std::string& message) {
    show_message(parent, QMessageBox::Warning, title, message);
}

void QtDialogs::error(QWidget* parent, const std::string& title, const std::string& message) {
    show_message(parent, QMessageBox::Critical, title, message);
}

std::optional<std::string> QtDialogs::choose_folder(QWidget* parent, const std::string& start) {
    const QString folder =
        QFileDialog::getExistingDirectory(parent, QString(), QString::fromStdString(start));
    // The picker returns an empty string on cancel, which becomes nullopt here.
    if (folder.isEmpty())
        return std::nullopt;
    // Native separators match the form of the dictionary path built in default_app_services.
    return QDir::toNativeSeparators(folder).toStdString();
}

}  // namespace vozelim
