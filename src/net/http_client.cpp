/*
 * Performs one blocking HTTP exchange through Qt's network manager. The request is set to no
 * HTTP/2, manual redirects, network only and no caller Accept-Encoding, and a local event loop
 * then waits for the reply. While it runs, handlers collect TLS error texts and bound the body,
 * lowering the bound once a failing status arrives and aborting when the declared or received size
 * passes it. A finished reply with a status and no transport error is returned whatever that
 * status is; anything else throws HttpTransportError, whose kind and message come from the error
 * code alone.
 */
#include "net/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

#include "net/network_failure.h"

namespace vozelim::net {
namespace {

using Error = QNetworkReply::NetworkError;
using Kind = HttpTransportError::Kind;

// NoError (0) is not a transport error, so a clean reply with a status passes as an answer.
bool is_transport_error(Error error) {
    const int code = static_cast<int>(error);
    // 1-99: connection layer; 101-199: proxy. Content, protocol and server errors come
    // with an HTTP status and are answers.
    return code >= 1 && code < 200;
}

// Only connection and proxy errors land in the named cases; a proxy time-out counts as unreachable
// rather than timed out.
Kind kind_of(Error error) {
    switch (error) {
        case Error::TimeoutError:
        // We never abort a reply ourselves: a cancel is the transfer time-out.
        case Error::OperationCanceledError:
            return Kind::TimedOut;
        case Error::HostNotFoundError:
        case Error::ConnectionRefusedError:
        case Error::RemoteHostClosedError:
        case Error::SslHandshakeFailedError:
        case Error::TemporaryNetworkFailureError:
        case Error::NetworkSessionFailedError:
        case Error::UnknownNetworkError:
        case Error::ProxyConnectionRefusedError:
        case Error::ProxyConnectionClosedError:
        case Error::ProxyNotFoundError:
        case Error::ProxyTimeoutError:
            return Kind::Unreachable;
        default:
            return Kind::Other;
    }
}

// Only these errors get a dedicated failure text; every other one gets the generic network message
// in describe.
std::optional<Failure> failure_of(Error error) {
    switch (error) {
        case Error::HostNotFoundError:
            return Failure::HostNotFound;
        case Error::ConnectionRefusedError:
            return Failure::ConnectionRefused;
        case Error::RemoteHostClosedError:
            return Failure::ConnectionClosed;
        case Error::SslHandshakeFailedError:
            return Failure::TlsFailed;
        case Error::TimeoutError:
        case Error::OperationCanceledError:
            return Failure::TimedOut;
        default:
            return std::nullopt;
    }
}

// Built from the error alone, never from Qt's text: that is English, and may quote the
// request URL with its query, where an API key may travel.
QString describe(Error error, const QUrl& url, const QStringList& tls_errors) {
    if (const auto failure = failure_of(error))
        return failure_text(*failure, url.host(), tls_errors);
    return QStringLiteral("erro de rede com %1: %2").arg(url.host(), reply_error_text(error, url));
}

}  // namespace

// Exact mebibytes print as MiB and anything else in bytes: 2097152 gives "2 MiB", 1000 gives "1000
// bytes".
QString size_text(qint64 bytes) {
    constexpr qint64 kMib = 1024 * 1024;
    return bytes % kMib == 0 ? QStringLiteral("%1 MiB").arg(bytes / kMib)
                             : QStringLiteral("%1 bytes").arg(bytes);
}

// Linear, case-insensitive search where the first match wins; an absent header returns an empty
// array, the same as an empty value.
QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResponse http_exchange(QNetworkAccessManager& network, QNetworkRequest request,
                           const QByteArray& method, const QByteArray& body, int timeout_ms,
                           qint64 max_body_bytes) {
    // When no data moves for timeout_ms Qt abandons the transfer, which surfaces as
    // OperationCanceledError and is classed above as TimedOut.
    request.setTransferTimeout(timeout_ms);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // 3xx replies are returned to the caller as answers rather than followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Qt decodes only what it advertised itself; a caller's own Accept-Encoding would
    // bring back compressed bodies that nobody undoes.
    request.setRawHeader("Accept-Encoding", QByteArray());

    // Only a GET without a body uses get(); every other method, including GET with a body, goes
    // through sendCustomRequest. The unique_ptr deletes the reply on every exit, including throws.
    const std::unique_ptr<QNetworkReply> reply(
        method == "GET" && body.isEmpty() ? network.get(request)
                                          : network.sendCustomRequest(request, method, body));
    QStringList tls_errors;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors,
                     [&tls_errors](const QList<QSslError>& errors) {
                         for (const QSslError& e : errors)
                             tls_errors << tls_error_text(e);
                     });
    // The body is taken as it arrives, so that no more than the bound is ever held.
    QByteArray received;
    qint64 limit = max_body_bytes;
    bool too_large = false;
    const auto over_limit = [&] {
        too_large = true;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An error status lowers the bound to kMaxTextBodyBytes when that is smaller, and a
        // declared Content-Length above the bound aborts before any body is read.
        if (status.isValid() && !is_success_status(status.toInt()))
            limit = std::min(max_body_bytes, kMaxTextBodyBytes);
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limit)
            over_limit();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        if (too_large)
            return;
        // Reads at most one byte past what is still allowed, so an overrun is detected without
        // holding more: with limit 10 and 8 received, up to 3 bytes are read, and 11 > 10 aborts.
        received += reply->read(limit + 1 - received.size());
        if (received.size() > limit)
            over_limit();
    });
    // The reply may already be finished; otherwise the wait holds back user input events.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QUrl& url = request.url();
    if (!too_large) {
        // Data still buffered when the reply finishes is read under the same one-extra-byte bound.
        received += reply->read(limit + 1 - received.size());
        too_large = received.size() > limit;
    }
    // Checked before the error code, because the abort for an oversized body also reports
    // OperationCanceledError, which would otherwise be classed as a time-out.
    if (too_large) {
        throw HttpTransportError(Kind::TooLarge, QStringLiteral("mais de %1 recebidos de %2")
                                                     .arg(size_text(limit), url.host())
                                                     .toStdString());
    }

    const Error error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Every status, 4xx and 5xx included, is returned as a response as long as the error is not a
    // connection or proxy error.
    if (status.isValid() && !is_transport_error(error)) {
        HttpResponse response;
        response.status = status.toInt();
        response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                              .toByteArray()
                              .toStdString();
        response.body = std::move(received);
        response.headers = reply->rawHeaderPairs();
        return response;
    }
    // A reply that finished without error but carried no HTTP status.
    if (error == Error::NoError) {
        throw HttpTransportError(
            Kind::Other,
            QStringLiteral("resposta sem status HTTP de %1").arg(url.host()).toStdString());
    }
    throw HttpTransportError(kind_of(error), describe(error, url, tls_errors).toStdString());
}

}  // namespace vozelim::net
