/*
 * A Shell for Qt platforms that hands a local file to the desktop's default application.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vozelim {
namespace {

class QtShell : public Shell {
  public:
    bool open(const std::string& file_or_uri) override {
        const QString target = QString::fromStdString(file_or_uri);
        // Windows settings pages exist only on Windows.
        if (target.startsWith(QStringLiteral("ms-settings:"), Qt::CaseInsensitive))
            return false;
        // A relative path is made absolute against the current directory, and every target becomes
        // a file URL, never a URI of its own.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }
};

}  // namespace

std::unique_ptr<Shell> make_shell() {
    return std::make_unique<QtShell>();
}

}  // namespace vozelim
