/*
 * Splits a path's last component into a stem and an extension. Both functions locate the same dot
 * through extension_dot, so the stem followed by the extension always rebuilds the component.
 */
#include "session/file_names.h"

#include <QDir>
#include <QFileInfo>

namespace vozelim {
namespace {

// cleanPath drops a trailing separator, so "sub/" ends in the component "sub".
QString last_component(const std::string& path) {
    return QFileInfo(QDir::cleanPath(QString::fromStdString(path))).fileName();
}

qsizetype extension_dot(const QString& component) {
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    // A leading or trailing dot gives no extension, so ".bashrc" has none. "a.tar.gz" splits at
    // its last dot into "a.tar" and ".gz".
    return dot > 0 && dot < component.size() - 1 ? dot : -1;
}

}  // namespace

std::string file_extension(const std::string& path) {
    const QString component = last_component(path);
    const qsizetype dot = extension_dot(component);
    return dot < 0 ? std::string() : component.mid(dot).toStdString();
}

std::string file_stem(const std::string& path) {
    const QString component = last_component(path);
    const qsizetype dot = extension_dot(component);
    return (dot < 0 ? component : component.left(dot)).toStdString();
}

}  // namespace vozelim
