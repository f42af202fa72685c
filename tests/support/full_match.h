#pragma once

#include <gmock/gmock.h>

#include <QRegularExpression>
#include <QString>
#include <string>

namespace vozelim::test {

// Whether a whole string matches a Perl-style pattern. GoogleTest's MatchesRegex reads POSIX
// patterns on POSIX but only its own simple syntax (no classes or counts) on Windows.
MATCHER_P(FullyMatches, pattern, std::string("matches ") + pattern) {
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
    return expression.match(QString::fromStdString(arg)).hasMatch();
}

}  // namespace vozelim::test
