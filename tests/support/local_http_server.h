#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/recorded_request.h"

class QEventLoop;

namespace vozelim::test {

// What the server does with one request.
struct ScriptedReply {
    enum class Action {
        respond,  // sends the status line, the headers, Content-Length and the body, then closes
        hang,     // keeps the connection open and never answers
        close,    // closes the connection without answering
    };
    Action action = Action::respond;
    int status = 200;
    QByteArray reason = "OK";
    HeaderList headers;
    QByteArray body;
    // The body ends with the connection, without Content-Length.
    bool close_delimited = false;

    static ScriptedReply json(int status, QByteArray reason, QByteArray body);
    static ScriptedReply hang();
    static ScriptedReply close();
};

// An HTTP/1.1 server on 127.0.0.1 at a free port, running on a thread of its own so that it
// answers whatever the test's thread is doing. Over TLS when given a configuration.
//
// Each request takes the next queued reply; with none queued, the answer of the handler;
// without a handler, 404.
class LocalHttpServer {
  public:
    explicit LocalHttpServer(std::optional<QSslConfiguration> tls = std::nullopt);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    quint16 port() const { return _port; }
    // "http://127.0.0.1:{port}" (https with TLS).
    QString base_url() const;

    void enqueue(ScriptedReply reply);
    void set_handler(std::function<ScriptedReply(const RecordedRequest&)> handler);

    std::vector<RecordedRequest> requests() const;
    // Connections accepted so far (TLS: completed handshakes).
    int connection_count() const;

    // Each answer is sent this long after its request has arrived, as a distant service's.
    void set_latency(int milliseconds);
    // At most this many requests are served at once (0: no limit); one more is answered at
    // once with 429 Too Many Requests, as a service that throttles a client.
    void set_request_limit(int limit);
    // The most requests served at once so far, and how many were refused for the limit.
    int peak_in_flight() const;
    int refused_for_limit() const;

  private:
    void _serve(std::optional<QSslConfiguration> tls, std::promise<quint16>& listening);
    ScriptedReply _reply_for(const RecordedRequest& request);

    std::thread _thread;
    quint16 _port = 0;
    bool _tls = false;
    QEventLoop* _loop = nullptr;

    mutable std::mutex _mutex;
    std::deque<ScriptedReply> _script;
    std::function<ScriptedReply(const RecordedRequest&)> _handler;
    std::vector<RecordedRequest> _requests;
    int _connections = 0;
    int _latency_ms = 0;
    int _request_limit = 0;
    int _in_flight = 0;
    int _peak_in_flight = 0;
    int _refused_for_limit = 0;
};

// A port on 127.0.0.1 where nothing listens (it was bound, then closed).
quint16 closed_port();

}  // namespace vozelim::test
