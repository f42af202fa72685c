#pragma once

#include <QSslConfiguration>

namespace vozelim::test {

// A server-side TLS configuration with the self-signed certificate for 127.0.0.1 that the
// test build made. No client trusts it.
QSslConfiguration self_signed_tls();

}  // namespace vozelim::test
