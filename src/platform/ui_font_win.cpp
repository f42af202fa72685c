#include <QApplication>
#include <QFont>
#include <QStringList>

#include "platform/ui_font.h"

namespace vozelim {

// Left to itself, Qt falls back for the labels' emoji and variation selectors to whatever
// font the system lists first, which may be a bitmap-only color font the native engine
// cannot draw (the whole label then stays blank) or one with outsized line metrics. The
// interface font, then Windows' own emoji and symbol fonts, are asked for by name.
void apply_ui_font() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Segoe UI Emoji"),
                      QStringLiteral("Segoe UI Symbol")});
    QApplication::setFont(font);
}

}  // namespace vozelim
