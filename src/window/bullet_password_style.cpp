/*
 * Answers one style hint so that password fields mask with U+2022; every other hint is left to the
 * base style.
 */
#include "window/bullet_password_style.h"

namespace vozelim {

int BulletPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option,
                                   const QWidget* widget, QStyleHintReturn* return_data) const {
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, return_data);
}

}  // namespace vozelim
