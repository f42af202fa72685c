/*
 * Builds a server-side TLS configuration on top of Qt's default one. It uses the PEM certificate
 * and RSA key that the test build embeds as fixtures.
 */
#include "support/self_signed_tls.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include "support/fixtures.h"

namespace vozelim::test {
namespace {

QByteArray bytes_of(const fixtures::Fixture& fixture) {
    return QByteArray(reinterpret_cast<const char*>(fixture.data),
                      static_cast<qsizetype>(fixture.size));
}

}  // namespace

QSslConfiguration self_signed_tls() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(
        QSslCertificate(bytes_of(fixtures::tls_certificate_pem), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(bytes_of(fixtures::tls_key_pem), QSsl::Rsa, QSsl::Pem));
    // The server neither asks for nor checks a client certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

}  // namespace vozelim::test
