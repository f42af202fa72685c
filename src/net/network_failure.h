#pragma once

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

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

// Qt's failures in the user's words (Qt's own texts are English): what a request to `url`
// met beside the failures above, what a socket met, what was wrong with a server's
// certificate. A failure the program cannot meet is named by its code.
QString reply_error_text(QNetworkReply::NetworkError error, const QUrl& url);
QString socket_error_text(QAbstractSocket::SocketError error);
QString tls_error_text(const QSslError& error);

}  // namespace vozelim::net
