#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>
#include <string>

class QNetworkAccessManager;
class QNetworkRequest;

namespace vozelim::net {

// An answer of the server, whatever its status.
struct HttpResponse {
    int status = 0;
    std::string reason;  // the status line's reason phrase
    QByteArray body;     // read whole
    QList<QPair<QByteArray, QByteArray>> headers;

    // The first header of that name (compared without regard to case), or empty.
    QByteArray header(const QByteArray& name) const;
};

// The exchange did not produce an answer. what() never contains the request's URL or
// query (an API key may travel there).
class HttpTransportError : public std::runtime_error {
  public:
    enum class Kind {
        Unreachable,  // name resolution, connection, TLS
        TimedOut,     // a wait on the connection exceeded its limit
        TooLarge,     // the body went past its bound
        Other,
    };
    HttpTransportError(Kind kind, const std::string& description)
        : std::runtime_error(description), _kind(kind) {}
    Kind kind() const { return _kind; }

  private:
    Kind _kind;
};

// A status of the 2xx class: the request was carried out.
inline bool is_success_status(int status) {
    return status >= 200 && status <= 299;
}

// Too many requests (429), or the service overloaded (503): worth asking again later.
inline bool is_busy_status(int status) {
    return status == 429 || status == 503;
}

// Bounds on what is read from an answer's body: audio, and everything else (voice lists,
// error answers).
constexpr qint64 kMaxAudioBodyBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxTextBodyBytes = 1024 * 1024;

// A size as failure texts give it: "64 MiB", or "1000 bytes" when not whole mebibytes.
QString size_text(qint64 bytes);

// Sends one request and runs a local event loop on the calling thread until it ends.
// `timeout_ms` bounds each wait on the connection (connecting, sending, receiving), not the
// exchange as a whole. A body longer than `max_body_bytes` (an error answer's: than
// kMaxTextBodyBytes as well) is not read on. Throws HttpTransportError when no answer
// arrives, or one too large.
//
// Every HTTP status is an answer, redirects included (they are not followed). HTTP/1.1
// only; Accept-Encoding is left to Qt, which advertises only what it decompresses, so a
// caller's own value is dropped. TLS certificates are always verified.
HttpResponse http_exchange(QNetworkAccessManager& network, QNetworkRequest request,
                           const QByteArray& method, const QByteArray& body, int timeout_ms,
                           qint64 max_body_bytes);

}  // namespace vozelim::net
