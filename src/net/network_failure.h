#pragma once

#include <QString>
#include <QStringList>

// How a connection failed, in the words every client of the network shows.
namespace vozelim::net {

enum class Failure {
    HostNotFound,
    ConnectionRefused,
    ConnectionClosed,
    TlsFailed,
    TimedOut,
};

// "servidor não encontrado: {host}", "conexão recusada por {host}", "conexão encerrada por
// {host}", "falha de TLS com {host}" (with ": " and the certificate errors joined by "; "
// when there are any) and "tempo esgotado aguardando {host}".
QString failure_text(Failure failure, const QString& host, const QStringList& tls_errors = {});

}  // namespace vozelim::net
