#include "net/network_failure.h"

namespace vozelim::net {

QString failure_text(Failure failure, const QString& host, const QStringList& tls_errors) {
    switch (failure) {
        case Failure::HostNotFound:
            return QStringLiteral("servidor não encontrado: %1").arg(host);
        case Failure::ConnectionRefused:
            return QStringLiteral("conexão recusada por %1").arg(host);
        case Failure::ConnectionClosed:
            return QStringLiteral("conexão encerrada por %1").arg(host);
        case Failure::TlsFailed:
            return tls_errors.isEmpty()
                       ? QStringLiteral("falha de TLS com %1").arg(host)
                       : QStringLiteral("falha de TLS com %1: %2").arg(host, tls_errors.join("; "));
        case Failure::TimedOut:
            break;
    }
    return QStringLiteral("tempo esgotado aguardando %1").arg(host);
}

}  // namespace vozelim::net
