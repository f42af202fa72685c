#pragma once

#include <QSslConfiguration>
#include <QString>

namespace vozelim::test {

// A server-side TLS configuration with a new self-signed certificate for 127.0.0.1, whose
// key and certificate openssl writes into `folder`. No client trusts it. Throws
// std::runtime_error when openssl fails.
QSslConfiguration self_signed_tls(const QString& folder);

}  // namespace vozelim::test
