#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engines/edge/edge_client.h"
#include "support/recorded_request.h"

class QTcpSocket;
class QWebSocket;

namespace vozelim::test {

// A 0.5 s tone at 24000 Hz as MP3 (made when the tests were built), with the given channel
// count (1 or 2).
QByteArray test_mp3(int channels);

// How the service answers one SSML request.
struct TurnScript {
    enum class Reply {
        audio,          // turn.start, response, metadata, the MP3 in several frames, turn.end
        drop_midway,    // turn.start and the first audio frame, then the connection is cut
        close_midway,   // the same, then a proper WebSocket close with a reason
        no_audio,       // turn.start, response, turn.end
        lying_header,   // an audio frame whose header length exceeds the frame
        silent,         // nothing at all
        close_at_once,  // the connection closed as the request arrives, before any audio
    };
    Reply reply = Reply::audio;
    QByteArray mp3;  // empty: test_mp3(1)
    int frame_bytes = 1500;
};

// One accepted WebSocket connection and the text messages it brought.
struct EdgeSession {
    RecordedRequest handshake;
    QStringList messages;
};

// The Edge read-aloud service on 127.0.0.1: voice list and synthesis on one port, the way
// the real host serves both, in the clear or over TLS. It records what arrives and answers
// as scripted.
class FakeEdgeService : public QObject {
  public:
    explicit FakeEdgeService(std::optional<QSslConfiguration> tls = std::nullopt);
    ~FakeEdgeService() override;

    quint16 port() const { return _tcp->serverPort(); }

    // Settings of a client that talks to this service, with short waits.
    edge::EdgeClientSettings client_settings() const;

    // The service's clock, in seconds ahead of this computer's: requests whose token does
    // not match it are refused with 403 and the service's Date.
    long long clock_offset = 0;
    // Every handshake and voice list request refused with 403, whatever the token.
    bool refuse_all = false;
    // This many of the next handshakes refused with `refusal_status`, whatever the token:
    // 403, or 429 and 503 as the real service refuses a burst of requests.
    int refuse_handshakes = 0;
    int refusal_status = 403;

    // Each turn answered this long after its request, as the distant service answers.
    int latency_ms = 0;
    // At most this many synthesis connections open at once (0: no limit); a handshake past
    // it is refused with 429, as the service refuses a client that opens too many.
    int connection_limit = 0;
    // Synthesis connections open now, the most open at once so far, and the handshakes
    // refused for the limit.
    int open_connections = 0;
    int peak_open_connections = 0;
    int refused_for_limit = 0;
    // SSML requests received, over every connection.
    int ssml_requests = 0;

    int voice_list_status = 200;
    QByteArray voice_list_body = "[]";

    // Replies to SSML requests, in order; when none is left, `default_turn`.
    std::deque<TurnScript> turns;
    TurnScript default_turn;

    std::vector<RecordedRequest> voice_list_requests;
    std::vector<RecordedRequest> handshakes;  // accepted and refused
    std::vector<EdgeSession> sessions;        // accepted

    // Closes every open synthesis connection, as the service lets an idle one go.
    void close_connections();

    // The token this service expects at this moment (the current 5-minute window).
    bool token_is_current(const QString& token) const;

  private:
    void _on_data(QTcpSocket* socket);
    void _answer_voice_list(QTcpSocket* socket, const RecordedRequest& request);
    void _on_message(QWebSocket* socket, std::size_t session, const QString& message);
    void _reply(QWebSocket* socket, const TurnScript& script, const QString& request_id);
    QByteArray _date_header() const;

    bool _secure;
    std::unique_ptr<QTcpServer> _tcp;
    QWebSocketServer _ws;
    std::vector<RecordedRequest> _pending;  // handshakes handed to _ws, oldest first
    std::vector<QPointer<QWebSocket>> _sockets;
};

}  // namespace vozelim::test
