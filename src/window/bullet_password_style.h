#pragma once

#include <QProxyStyle>

namespace vozelim {

// Masks password entries with "•", whatever character the base style would use.
class BulletPasswordStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;
};

}  // namespace vozelim
