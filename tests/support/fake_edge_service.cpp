#include "support/fake_edge_service.h"

#include <QDateTime>
#include <QLocale>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <stdexcept>

#include "engines/edge/edge_protocol.h"
#include "support/fixtures.h"

namespace vozelim::test {
namespace {

// Every route hangs under this path; anything else gets 404.
const QByteArray kBasePath = "/consumer/speech/synthesize/readaloud";

// Only for the status line; unlisted codes get a generic reason.
QByteArray status_reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Header lines, a blank line, then the body.
QByteArray text_frame(const QString& request_id, const char* path, const QByteArray& body) {
    return "X-RequestId:" + request_id.toLatin1() +
           "\r\nContent-Type:application/json; charset=utf-8\r\nPath:" + path + "\r\n\r\n" + body;
}

// Binary frames start with a two-byte big-endian header length; declared is written there and may
// differ from headers' real size, e.g. 300 gives 0x01 0x2C.
QByteArray audio_frame(const QByteArray& headers, const QByteArray& data, int declared) {
    QByteArray frame;
    frame.append(static_cast<char>((declared >> 8) & 0xFF));
    frame.append(static_cast<char>(declared & 0xFF));
    return frame + headers + data;
}

}  // namespace

QByteArray test_mp3(int channels) {
    // One channel picks the mono tone; any other count the stereo one.
    const fixtures::Fixture& tone =
        channels == 1 ? fixtures::edge_tone_mono_mp3 : fixtures::edge_tone_stereo_mp3;
    return QByteArray(reinterpret_cast<const char*>(tone.data), static_cast<qsizetype>(tone.size));
}

FakeEdgeService::FakeEdgeService(std::optional<QSslConfiguration> tls)
    : _secure(tls.has_value()), _ws(QStringLiteral("fake-edge"), QWebSocketServer::NonSecureMode) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        _tcp = std::move(server);
    } else {
        _tcp = std::make_unique<QTcpServer>();
    }
    // Sockets come out of the server decrypted, so everything below is the same for both.
    // A TLS socket becomes pending only once its handshake is over.
    connect(_tcp.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every pending connection, since one signal can cover several.
        while (QTcpSocket* socket = _tcp->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _on_data(socket); });
            // After a TLS handshake the request may be there already.
            if (socket->bytesAvailable() > 0)
                _on_data(socket);
        }
    });
    connect(&_ws, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = _ws.nextPendingConnection()) {
            // Parenting ties the socket's life to the service; _sockets holds QPointers that go
            // null once a socket is deleted.
            socket->setParent(this);
            // peak_open_connections keeps the highest number open at once.
            peak_open_connections = std::max(peak_open_connections, ++open_connections);
            _sockets.emplace_back(socket);
            connect(socket, &QWebSocket::disconnected, this, [this] { --open_connections; });
            // The message handler captures this index, so sessions must only grow.
            const std::size_t session = sessions.size();
            // The oldest handed-over request is paired with this socket; an empty queue gives an
            // empty record.
            sessions.push_back({_pending.empty() ? RecordedRequest{} : _pending.front(), {}});
            if (!_pending.empty())
                _pending.erase(_pending.begin());
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket, session](const QString& message) {
                        _on_message(socket, session, message);
                    });
        }
    });
    // Port 0 lets the system choose a free port, which port() then reports.
    if (!_tcp->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fake Edge service cannot listen");
}

FakeEdgeService::~FakeEdgeService() = default;

edge::EdgeClientSettings FakeEdgeService::client_settings() const {
    edge::EdgeClientSettings settings;
    // Both bases point at the listening port; the 3 s timeouts keep failing tests short.
    const std::string authority = "127.0.0.1:" + std::to_string(port());
    settings.voice_list_base = (_secure ? "https://" : "http://") + authority;
    settings.websocket_base = (_secure ? "wss://" : "ws://") + authority;
    settings.voice_list_timeout_ms = 3000;
    settings.connect_timeout_ms = 3000;
    settings.receive_timeout_ms = 3000;
    return settings;
}

void FakeEdgeService::close_connections() {
    // Deleted sockets are skipped through QPointer, and only connected ones get a normal close.
    for (const QPointer<QWebSocket>& socket : _sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Idle"));
}

bool FakeEdgeService::token_is_current(const QString& token) const {
    // clock_offset shifts the service's clock, so tests can skew it against the client's.
    const long long now = QDateTime::currentSecsSinceEpoch() + clock_offset;
    const edge::EdgeClientSettings defaults;
    // A request made just before the window changed is still fair.
    for (long long t : {now, now - 5})
        if (token.toStdString() == edge::sec_ms_gec(t, defaults.trusted_client_token))
            return true;
    return false;
}

QByteArray FakeEdgeService::_date_header() const {
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(clock_offset);
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

void FakeEdgeService::_on_data(QTcpSocket* socket) {
    // peek leaves the bytes buffered: an incomplete request waits for the next readyRead, and an
    // accepted handshake stays readable by the web socket server.
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    const auto parsed = parse_recorded_request(buffered);
    if (!parsed)
        return;
    const RecordedRequest& request = *parsed;
    const qsizetype end = buffered.indexOf("\r\n\r\n");

    if (request.path == kBasePath + "/voices/list") {
        // Consumes only the request header.
        socket->read(end + 4);
        voice_list_requests.push_back(request);
        _answer_voice_list(socket, request);
        return;
    }
    handshakes.push_back(request);
    // Connections already handed over but not yet open count against the limit too.
    const bool over_limit =
        connection_limit > 0 &&
        open_connections + static_cast<int>(_pending.size()) >= connection_limit;
    refused_for_limit += over_limit ? 1 : 0;
    // Post-decrement: refuse_handshakes of 2 refuses the next two handshakes, whatever else
    // refuses them, then keeps going negative.
    const bool burst = refuse_handshakes-- > 0;
    const bool refused =
        refuse_all || burst || over_limit || !token_is_current(request.query_value("Sec-MS-GEC"));
    if (request.path != kBasePath + "/edge/v1" || refused) {
        socket->read(end + 4);
        // Wrong path gives 404; otherwise a burst gives refusal_status, the limit 429, and
        // refuse_all or a stale token 403; refuse_all turns every refusal except the path into
        // 403.
        const int status = request.path != kBasePath + "/edge/v1" ? 404
                           : burst && !refuse_all                 ? refusal_status
                           : over_limit && !refuse_all            ? 429
                                                                  : 403;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + status_reason(status) +
                      "\r\nDate: " + _date_header() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // QWebSocketServer reads the handshake itself, from the bytes still buffered.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    _pending.push_back(request);
    _ws.handleConnection(socket);
}

void FakeEdgeService::_answer_voice_list(QTcpSocket* socket, const RecordedRequest& request) {
    // The voice list ignores bursts and connection limits; only refuse_all or a stale token refuse
    // it.
    const bool refused = refuse_all || !token_is_current(request.query_value("Sec-MS-GEC"));
    const int status = refused ? 403 : voice_list_status;
    const QByteArray body = refused ? QByteArray() : voice_list_body;
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + status_reason(status) +
                  "\r\nDate: " + _date_header() +
                  "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void FakeEdgeService::_on_message(QWebSocket* socket, std::size_t session, const QString& message) {
    // Every message is recorded, but only ssml messages get an answer.
    sessions[session].messages << message;
    const edge::TextFrame frame = edge::parse_text_frame(message.toStdString());
    if (frame.path() != "ssml")
        return;
    // One scripted turn is used up per ssml message; default_turn answers once turns is empty.
    TurnScript script = default_turn;
    if (!turns.empty()) {
        script = turns.front();
        turns.pop_front();
    }
    ++ssml_requests;
    const auto id = frame.headers.find("x-requestid");
    // The reply echoes the request's id; a missing one gives an empty id.
    const QString request_id = QString::fromStdString(id == frame.headers.end() ? "" : id->second);
    if (latency_ms > 0)
        QTimer::singleShot(latency_ms, socket, [this, socket, script, request_id] {
            _reply(socket, script, request_id);
        });
    else
        _reply(socket, script, request_id);
}

void FakeEdgeService::_reply(QWebSocket* socket, const TurnScript& script,
                             const QString& request_id) {
    using Reply = TurnScript::Reply;
    if (script.reply == Reply::silent)
        return;
    if (script.reply == Reply::close_at_once) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Too many requests"));
        return;
    }
    // An empty scripted mp3 falls back to the mono tone.
    const QByteArray mp3 = script.mp3.isEmpty() ? test_mp3(1) : script.mp3;
    const QByteArray audio_headers =
        "X-RequestId:" + request_id.toLatin1() +
        "\r\nContent-Type:audio/mpeg\r\nX-StreamId:1\r\nPath:audio\r\n";

    socket->sendTextMessage(QString::fromLatin1(text_frame(request_id, "turn.start", "{}")));
    // Declares 200 header bytes more than are present and sends only 100 bytes of audio.
    if (script.reply == Reply::lying_header) {
        socket->sendBinaryMessage(
            audio_frame(audio_headers, mp3.left(100), audio_headers.size() + 200));
        return;
    }
    if (script.reply == Reply::drop_midway || script.reply == Reply::close_midway) {
        socket->sendBinaryMessage(
            audio_frame(audio_headers, mp3.left(script.frame_bytes), audio_headers.size()));
        // Flushing pushes the frame out before abort discards unsent data.
        socket->flush();
        if (script.reply == Reply::drop_midway)
            socket->abort();
        else
            socket->close(QWebSocketProtocol::CloseCodeBadOperation,
                          QStringLiteral("Service overloaded"));
        return;
    }
    socket->sendTextMessage(QString::fromLatin1(text_frame(request_id, "response", "{}")));
    if (script.reply == Reply::audio) {
        // frame_bytes must be above zero for the loop to advance; 2500 bytes at 1000 per frame are
        // sent from 0, 1000 and 2000, with metadata after the first.
        for (qsizetype at = 0; at < mp3.size(); at += script.frame_bytes) {
            socket->sendBinaryMessage(
                audio_frame(audio_headers, mp3.mid(at, script.frame_bytes), audio_headers.size()));
            if (at == 0)
                socket->sendTextMessage(QString::fromLatin1(
                    text_frame(request_id, "audio.metadata", "{\"Metadata\":[]}")));
        }
        // An audio frame with headers and no data closes the stream.
        const QByteArray closing = "X-RequestId:" + request_id.toLatin1() + "\r\nPath:audio\r\n";
        socket->sendBinaryMessage(audio_frame(closing, {}, closing.size()));
    }
    // Any reply not handled above gets turn.start, response and turn.end with no audio.
    socket->sendTextMessage(QString::fromLatin1(text_frame(request_id, "turn.end", "{}")));
}

}  // namespace vozelim::test
