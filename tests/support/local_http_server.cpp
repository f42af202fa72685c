#include "support/local_http_server.h"

#include <QEventLoop>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <exception>
#include <memory>
#include <stdexcept>

namespace vozelim::test {
namespace {

// A complete request at the start of `buffer`, or nothing while more bytes are due.
std::optional<RecordedRequest> parse_request(const QByteArray& buffer) {
    const qsizetype head_end = buffer.indexOf("\r\n\r\n");
    if (head_end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(head_end).split('\n');
    RecordedRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = start.value(1);
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
    const qsizetype body_start = head_end + 4;
    if (buffer.size() - body_start < length)
        return std::nullopt;
    request.body = buffer.mid(body_start, length);
    return request;
}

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

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

int RecordedRequest::header_count(const QByteArray& name) const {
    int count = 0;
    for (const auto& pair : headers)
        count += pair.first.compare(name, Qt::CaseInsensitive) == 0;
    return count;
}

std::vector<QByteArray> RecordedRequest::query_values(const QByteArray& name) const {
    std::vector<QByteArray> values;
    for (QByteArray item : query.split('&')) {
        item.replace('+', ' ');
        const qsizetype equals = item.indexOf('=');
        const QByteArray key = QByteArray::fromPercentEncoding(item.left(equals));
        if (key == name && equals >= 0) {
            values.push_back(QByteArray::fromPercentEncoding(item.mid(equals + 1)));
        }
    }
    return values;
}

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
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                ++_connections;
            }
            auto buffer = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                *buffer += socket->readAll();
                if (*answered)
                    return;
                const std::optional<RecordedRequest> request = parse_request(*buffer);
                if (!request)
                    return;
                *answered = true;
                const ScriptedReply reply = _reply_for(*request);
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
            });
        }
    });
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        listening.set_exception(std::make_exception_ptr(
            std::runtime_error("cannot listen: " + server->errorString().toStdString())));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _loop = &loop;
    }
    listening.set_value(server->serverPort());
    loop.exec();
    std::lock_guard<std::mutex> lock(_mutex);
    _loop = nullptr;
}

quint16 closed_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace vozelim::test
