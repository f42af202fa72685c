/*
 * Runs an HTTP/1.1 test server on a thread of its own, with its own event loop. The constructor
 * blocks until _serve reports the listening port, or its failure, through a promise. Each
 * connection gathers bytes until one request parses, then answers with _reply_for, after a timer
 * when latency is set. State shared with the test thread sits behind _mutex; the destructor quits
 * the loop through a queued call and joins the thread.
 */
#include "support/local_http_server.h"

#include <QEventLoop>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace vozelim::test {
namespace {

// Content-Length comes from the body unless the script gave one or wants a close-delimited body;
// Connection: close is always sent, as each connection carries one reply.
QByteArray serialise(const ScriptedReply& reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool has_length = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        has_length = has_length || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!has_length && !reply.close_delimited)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + reply.body;
}

}  // namespace

ScriptedReply ScriptedReply::json(int status, QByteArray reason, QByteArray body) {
    ScriptedReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::hang() {
    ScriptedReply reply;
    reply.action = Action::hang;
    return reply;
}

ScriptedReply ScriptedReply::close() {
    ScriptedReply reply;
    reply.action = Action::close;
    return reply;
}

LocalHttpServer::LocalHttpServer(std::optional<QSslConfiguration> tls) : _tls(tls.has_value()) {
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    // listening is captured by reference; the constructor does not return until _serve has set it.
    _thread = std::thread([this, tls, &listening] { _serve(tls, listening); });
    try {
        _port = port.get();
    } catch (...) {
        _thread.join();
        throw;
    }
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // _loop is set only while the loop runs; the quit is queued so it executes on the server
        // thread.
        if (_loop)
            QMetaObject::invokeMethod(_loop, "quit", Qt::QueuedConnection);
    }
    _thread.join();
}

QString LocalHttpServer::base_url() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(_tls ? "https" : "http").arg(_port);
}

void LocalHttpServer::enqueue(ScriptedReply reply) {
    std::lock_guard<std::mutex> lock(_mutex);
    _script.push_back(std::move(reply));
}

void LocalHttpServer::set_handler(std::function<ScriptedReply(const RecordedRequest&)> handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _handler = std::move(handler);
}

std::vector<RecordedRequest> LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

int LocalHttpServer::connection_count() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _connections;
}

void LocalHttpServer::set_latency(int milliseconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    _latency_ms = milliseconds;
}

void LocalHttpServer::set_request_limit(int limit) {
    std::lock_guard<std::mutex> lock(_mutex);
    _request_limit = limit;
}

int LocalHttpServer::peak_in_flight() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _peak_in_flight;
}

int LocalHttpServer::refused_for_limit() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _refused_for_limit;
}

// Every request is recorded first; a queued reply takes precedence, and the handler is copied and
// called outside the lock, so it may call the server's locked methods.
ScriptedReply LocalHttpServer::_reply_for(const RecordedRequest& request) {
    std::function<ScriptedReply(const RecordedRequest&)> handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(request);
        if (!_script.empty()) {
            ScriptedReply reply = std::move(_script.front());
            _script.pop_front();
            return reply;
        }
        handler = _handler;
    }
    if (handler)
        return handler(request);
    return ScriptedReply::json(404, "Not Found", QByteArray());
}

// Runs on the server thread: the loop and server live on its stack and end when loop.exec returns.
void LocalHttpServer::_serve(std::optional<QSslConfiguration> tls,
                             std::promise<quint16>& listening) {
    QEventLoop loop;
    std::unique_ptr<QTcpServer> server;
    if (tls) {
        auto ssl_server = std::make_unique<QSslServer>();
        ssl_server->setSslConfiguration(*tls);
        server = std::move(ssl_server);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, [&] {
        // Drains every pending connection, since one signal can stand for several.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                ++_connections;
            }
            // Shared by copies of the readyRead lambda: the bytes gathered so far, and whether a
            // reply was already started.
            auto buffer = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                *buffer += socket->readAll();
                // Bytes after the first complete request are read but ignored: only one request
                // per connection is answered.
                if (*answered)
                    return;
                const std::optional<RecordedRequest> request = parse_recorded_request(*buffer);
                if (!request)
                    return;
                *answered = true;
                int latency_ms = 0;
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    // A request over the limit gets 429 at once and never reaches _reply_for, so
                    // requests() never lists it. Example: limit 2 with two in flight refuses the
                    // third.
                    if (_request_limit > 0 && _in_flight >= _request_limit) {
                        ++_refused_for_limit;
                        socket->write(serialise(ScriptedReply::json(
                            429, "Too Many Requests",
                            R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})")));
                        socket->disconnectFromHost();
                        return;
                    }
                    _peak_in_flight = std::max(_peak_in_flight, ++_in_flight);
                    latency_ms = _latency_ms;
                }
                const auto answer = [this, socket, request = *request] {
                    const ScriptedReply reply = _reply_for(request);
                    // A hung request stays counted in flight, so it keeps a slot under the request
                    // limit.
                    if (reply.action != ScriptedReply::Action::hang) {
                        const std::lock_guard<std::mutex> lock(_mutex);
                        --_in_flight;
                    }
                    switch (reply.action) {
                        case ScriptedReply::Action::respond:
                            socket->write(serialise(reply));
                            socket->disconnectFromHost();
                            break;
                        case ScriptedReply::Action::close:
                            socket->disconnectFromHost();
                            break;
                        case ScriptedReply::Action::hang:
                            break;
                    }
                };
                // The timer is tied to the socket, so the answer is dropped if the socket is
                // destroyed first.
                if (latency_ms > 0)
                    QTimer::singleShot(latency_ms, socket, answer);
                else
                    answer();
            });
        }
    });
    // Port 0 lets the system pick a free port; failure reaches the waiting constructor as an
    // exception.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        listening.set_exception(std::make_exception_ptr(
            std::runtime_error("cannot listen: " + server->errorString().toStdString())));
        return;
    }
    {
        // _loop is published before the port, so once the constructor returns the destructor can
        // find the loop to quit.
        std::lock_guard<std::mutex> lock(_mutex);
        _loop = &loop;
    }
    listening.set_value(server->serverPort());
    loop.exec();
    std::lock_guard<std::mutex> lock(_mutex);
    _loop = nullptr;
}

// The system picks a free port; closing the server leaves it unbound.
quint16 closed_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace vozelim::test
