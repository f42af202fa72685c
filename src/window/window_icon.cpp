#include "window/window_icon.h"

#include <QDirIterator>
#include <QString>

namespace vozelim {

QIcon window_icon() {
    QIcon icon;
    // Every drawn size rather than one scaled picture, so that small title bars stay sharp.
    QDirIterator files(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

}  // namespace vozelim
