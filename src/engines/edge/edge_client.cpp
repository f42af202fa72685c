#include "engines/edge/edge_client.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "audio/file_io.h"
#include "common/system_error.h"
#include "engines/edge/edge_protocol.h"
#include "net/http_client.h"
#include "net/network_failure.h"
#include "net/service_busy.h"

namespace vozelim::edge {
namespace {

std::atomic<long long> clock_correction{0};

long long system_now() {
    return QDateTime::currentSecsSinceEpoch();
}

long long corrected_now() {
    return system_now() + clock_correction.load();
}

// A clock further off than this is not ours to fix: such a Date is ignored.
constexpr long long kMaxClockCorrection = 24 * 3600;

// Takes the server's clock from the Date of a refusal; false when it sent none usable.
bool learn_clock(const QByteArray& date) {
    const auto server_now = edge::parse_http_date(date.toStdString());
    if (!server_now)
        return false;
    const long long correction = *server_now - system_now();
    if (correction > kMaxClockCorrection || correction < -kMaxClockCorrection)
        return false;
    clock_correction = correction;
    return true;
}

std::string refusal_text(int status, const std::string& reason) {
    std::string text = "Serviço Edge recusou o pedido (HTTP " + std::to_string(status);
    if (!reason.empty())
        text += " " + reason;
    text += ")";
    if (status == 403)
        text += ": token de acesso rejeitado ou relógio do computador errado";
    return text;
}

std::string unreachable_text(const std::string& description) {
    return "Serviço Edge inacessível: " + description;
}

QString text_of(const std::string& s) {
    return QString::fromStdString(s);
}
QByteArray bytes_of(const std::string& s) {
    return QByteArray::fromStdString(s);
}

std::string host_of(const QUrl& url) {
    return url.host().toStdString();
}

// QWebSocket keeps the answer to a refused handshake to itself, so the refused request is
// sent again by hand, and only the answer's head is read.
std::optional<edge::HandshakeHead> probe_handshake(const QNetworkRequest& request,
                                                   const std::string& origin, int timeout_ms) {
    const QUrl url = request.url();
    const bool secure = url.scheme() == QLatin1String("wss");
    const int port = url.port(secure ? 443 : 80);

    QByteArray key(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
    QByteArray head =
        "GET " + url.path(QUrl::FullyEncoded).toLatin1() + '?' +
        url.query(QUrl::FullyEncoded).toLatin1() +
        " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1() + ':' +
        QByteArray::number(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key.toBase64() +
        "\r\nOrigin: " + bytes_of(origin) + "\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray& name : request.rawHeaderList())
        head += name + ": " + request.rawHeader(name) + "\r\n";
    head += "\r\n";

    std::unique_ptr<QTcpSocket> socket =
        secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    QByteArray answer;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool over = false;
    const auto finish = [&] {
        over = true;
        loop.quit();
    };
    const auto send = [&] { socket->write(head); };
    if (secure)
        QObject::connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, send);
    else
        QObject::connect(socket.get(), &QTcpSocket::connected, send);
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [&] {
        answer += socket->readAll();
        if (answer.contains("\r\n\r\n") || answer.size() > 65536)
            finish();
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, finish);
    QObject::connect(socket.get(), &QTcpSocket::disconnected, finish);
    QObject::connect(&timer, &QTimer::timeout, finish);
    timer.start(timeout_ms);
    if (secure)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    if (!over)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
    answer += socket->readAll();  // what came with the closing of the connection
    socket->abort();
    edge::HandshakeHead head_read =
        edge::parse_handshake_head(std::string_view(answer.constData(), answer.size()));
    if (head_read.status == 0)
        return std::nullopt;
    return head_read;
}

std::string connect_failure_text(QAbstractSocket::SocketError error, const QUrl& url,
                                 const QStringList& tls_errors) {
    const auto words = [&](net::Failure failure) {
        return unreachable_text(net::failure_text(failure, url.host(), tls_errors).toStdString());
    };
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return words(net::Failure::HostNotFound);
        case QAbstractSocket::ConnectionRefusedError:
            return words(net::Failure::ConnectionRefused);
        case QAbstractSocket::RemoteHostClosedError:
            return words(net::Failure::ConnectionClosed);
        case QAbstractSocket::SslHandshakeFailedError:
            return words(net::Failure::TlsFailed);
        default:
            return unreachable_text("erro de rede com " + host_of(url) + ": " +
                                    net::socket_error_text(error).toStdString());
    }
}

// The largest message of the service we take.
constexpr qint64 kMaxMessageBytes = 1024 * 1024;

}  // namespace

// How a connection, or one turn on it, ended.
struct TurnEnd {
    bool completed = false;
    bool handshake_refused = false;  // the server answered the handshake with a refusal
    // The server closed the connection before any audio: a service shedding load.
    bool closed_before_audio = false;
    // No connection could be made at all.
    bool unreachable = false;
    std::string error;
};

// One WebSocket to the service: the handshake and speech.config once, then one SSML request
// after another, each answered until its turn.end, for as long as the service keeps the
// connection open. Its slots run on a local event loop of the calling thread, during open()
// and turn() only; what comes in between is taken at the next call.
class EdgeConnection {
  public:
    EdgeConnection(const QNetworkRequest& request, const EdgeClientSettings& settings)
        : _request(request), _settings(settings), _socket(text_of(settings.origin)) {
        _timer.setSingleShot(true);
        // The service's messages are a few kilobytes; none is held whole beyond this.
        _socket.setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        _socket.setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        _wire();
    }
    ~EdgeConnection() {
        QObject::disconnect(&_socket, nullptr, nullptr, nullptr);
        QObject::disconnect(&_timer, nullptr, nullptr, nullptr);
        _socket.abort();
    }
    EdgeConnection(const EdgeConnection&) = delete;
    EdgeConnection& operator=(const EdgeConnection&) = delete;

    // The handshake, then speech.config.
    TurnEnd open(const std::string& config_message);
    // One SSML request, its audio appended to `out`. After a failure the connection is over.
    TurnEnd turn(const std::string& request_id, const std::string& ssml, std::FILE* out);
    // Whether it can take another turn: open, and not closed by the service meanwhile.
    bool idle();

  private:
    enum class Phase { Closed, Connecting, Idle, Turn };

    void _wire();
    TurnEnd _wait();
    void _finish(std::string error);
    std::string _closed_early();
    void _on_error(QAbstractSocket::SocketError error);
    void _on_disconnected();
    void _on_text(const QString& message);
    void _on_binary(const QByteArray& message);
    // Writes one audio frame's audio to the file, or ends the turn with the reason it cannot.
    void _take_audio(const std::string& audio);

    QNetworkRequest _request;
    const EdgeClientSettings& _settings;
    Phase _phase = Phase::Closed;
    TurnEnd _end;
    bool _waiting = false;
    std::FILE* _out = nullptr;
    std::string _request_id;
    qint64 _audio_bytes = 0;
    QStringList _tls_errors;
    QEventLoop _loop;
    QTimer _timer;
    QWebSocket _socket;
};

void EdgeConnection::_wire() {
    QObject::connect(&_timer, &QTimer::timeout, [this] {
        _end.unreachable = _phase == Phase::Connecting;
        _finish(_phase == Phase::Connecting ? "Tempo esgotado ao conectar ao serviço Edge"
                                            : "Tempo esgotado aguardando o áudio do serviço Edge");
    });
    QObject::connect(&_socket, &QWebSocket::connected, [this] {
        if (_phase != Phase::Connecting)
            return;
        _phase = Phase::Idle;
        _end = TurnEnd{};
        _end.completed = true;
        _timer.stop();
        _loop.quit();
    });
    QObject::connect(&_socket, &QWebSocket::sslErrors, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            _tls_errors << net::tls_error_text(e);
    });
    QObject::connect(&_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [this](QAbstractSocket::SocketError error) { _on_error(error); });
    QObject::connect(&_socket, &QWebSocket::disconnected, [this] { _on_disconnected(); });
    QObject::connect(&_socket, &QWebSocket::textMessageReceived,
                     [this](const QString& message) { _on_text(message); });
    QObject::connect(&_socket, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& message) { _on_binary(message); });
}

TurnEnd EdgeConnection::_wait() {
    // QWebSocket keeps the answer to a refused handshake to itself, but it reads it from a
    // socket of its own, through a queued connection: a direct one sees each line of the
    // answer before QWebSocket takes it.
    _waiting = true;
    if (_phase == Phase::Connecting || _phase == Phase::Turn)
        _loop.exec(QEventLoop::ExcludeUserInputEvents);
    _waiting = false;
    if (_phase == Phase::Closed)
        _socket.abort();
    return _end;
}

TurnEnd EdgeConnection::open(const std::string& config_message) {
    _phase = Phase::Connecting;
    _timer.start(_settings.connect_timeout_ms);
    _socket.open(_request);
    const TurnEnd end = _wait();
    if (end.completed)
        _socket.sendTextMessage(text_of(config_message));
    return end;
}

TurnEnd EdgeConnection::turn(const std::string& request_id, const std::string& ssml,
                             std::FILE* out) {
    if (_phase != Phase::Idle) {
        TurnEnd closed;
        closed.closed_before_audio = true;
        closed.error = "A conexão com o serviço Edge foi encerrada";
        return closed;
    }
    _phase = Phase::Turn;
    _end = TurnEnd{};
    _out = out;
    _request_id = request_id;
    _audio_bytes = 0;
    _timer.start(_settings.receive_timeout_ms);
    _socket.sendTextMessage(text_of(ssml));
    const TurnEnd end = _wait();
    _out = nullptr;
    return end;
}

bool EdgeConnection::idle() {
    // A close of the service's, or an error, that came while nobody listened.
    _loop.processEvents(QEventLoop::ExcludeUserInputEvents);
    return _phase == Phase::Idle && _socket.state() == QAbstractSocket::ConnectedState;
}

void EdgeConnection::_finish(std::string error) {
    if (_phase == Phase::Closed)
        return;
    const bool turn_over = error.empty() && _phase == Phase::Turn;
    _phase = turn_over ? Phase::Idle : Phase::Closed;
    _end.completed = error.empty();
    _end.error = std::move(error);
    _timer.stop();
    if (_waiting)
        _loop.quit();
}

std::string EdgeConnection::_closed_early() {
    _end.closed_before_audio = _audio_bytes == 0;
    std::string text = "A conexão com o serviço Edge foi encerrada antes do fim do áudio";
    const QString reason = _socket.closeReason().trimmed();
    if (!reason.isEmpty())
        text += " (" + reason.toStdString() + ")";
    return text;
}

void EdgeConnection::_on_error(QAbstractSocket::SocketError error) {
    if (_phase == Phase::Closed)
        return;  // the consequences of the first failure tell nothing new
    if (_phase != Phase::Connecting) {
        _finish(error == QAbstractSocket::RemoteHostClosedError
                    ? _closed_early()
                    : "Falha na conexão com o serviço Edge: " +
                          net::socket_error_text(error).toStdString());
        return;
    }
    // Qt reports every HTTP refusal of the handshake this way (and a refused TCP connection
    // too; probe_handshake tells them apart).
    _end.handshake_refused = error == QAbstractSocket::ConnectionRefusedError;
    _end.unreachable = !_end.handshake_refused;
    _finish(connect_failure_text(error, _request.url(), _tls_errors));
}

void EdgeConnection::_on_disconnected() {
    if (_phase == Phase::Closed)
        return;
    if (_phase != Phase::Connecting) {
        if (_phase == Phase::Idle)
            _audio_bytes = 0;  // no turn lost anything
        return _finish(_closed_early());
    }
    // While connecting, Qt reports the socket's error only after this signal; that error
    // says more.
    QTimer::singleShot(0, &_loop, [this] {
        _end.unreachable = true;
        _finish(unreachable_text(
            net::failure_text(net::Failure::ConnectionClosed, _request.url().host())
                .toStdString()));
    });
}

void EdgeConnection::_on_text(const QString& message) {
    if (_phase != Phase::Turn)
        return;
    const edge::TextFrame frame = edge::parse_text_frame(message.toStdString());
    // What is left of an earlier turn on the same connection is not this turn's.
    const auto id = frame.headers.find("x-requestid");
    if (id != frame.headers.end() && id->second != _request_id)
        return;
    _timer.start(_settings.receive_timeout_ms);
    if (frame.path() != "turn.end")
        return;
    _finish(_audio_bytes > 0 ? std::string()
                             : "O serviço Edge não enviou áudio: a voz ou o texto foram recusados");
}

void EdgeConnection::_on_binary(const QByteArray& message) {
    if (_phase != Phase::Turn)
        return;
    _timer.start(_settings.receive_timeout_ms);
    try {
        _take_audio(edge::parse_audio_frame(std::string_view(message.constData(), message.size())));
    } catch (const edge::ProtocolError& e) {
        _finish(e.what());
    }
}

void EdgeConnection::_take_audio(const std::string& audio) {
    if (audio.empty())
        return;
    _audio_bytes += static_cast<qint64>(audio.size());
    if (_audio_bytes > net::kMaxAudioBodyBytes) {
        _finish("O serviço Edge enviou mais de " +
                net::size_text(net::kMaxAudioBodyBytes).toStdString() +
                " de áudio para um trecho do texto");
        return;
    }
    errno = 0;
    if (std::fwrite(audio.data(), 1, audio.size(), _out) != audio.size())
        _finish("Falha ao gravar o áudio recebido do serviço Edge: " +
                system_error_text(errno != 0 ? errno : EIO));
}

long long edge_clock_correction() {
    return clock_correction.load();
}

void set_edge_clock_correction(long long seconds) {
    clock_correction = seconds;
}

EdgeClient::EdgeClient(EdgeClientSettings settings)
    : _settings(std::move(settings)), _network(std::make_unique<QNetworkAccessManager>()) {}

EdgeClient::~EdgeClient() = default;

QNetworkRequest EdgeClient::_voice_list_request() const {
    QUrl url(text_of(_settings.voice_list_base + _settings.base_path + "/voices/list"));
    QUrlQuery query;
    query.addQueryItem("trustedclienttoken", text_of(_settings.trusted_client_token));
    query.addQueryItem("Sec-MS-GEC",
                       text_of(edge::sec_ms_gec(corrected_now(), _settings.trusted_client_token)));
    query.addQueryItem("Sec-MS-GEC-Version", text_of("2-" + _settings.browser_version));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", bytes_of(_settings.user_agent));
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accept-Language", bytes_of(_settings.accept_language));
    request.setRawHeader("Sec-CH-UA", bytes_of(_settings.sec_ch_ua));
    request.setRawHeader("Sec-CH-UA-Mobile", "?0");
    request.setRawHeader("Sec-Fetch-Site", "none");
    request.setRawHeader("Sec-Fetch-Mode", "cors");
    request.setRawHeader("Sec-Fetch-Dest", "empty");
    request.setRawHeader("Cookie", bytes_of("muid=" + edge::random_muid() + ";"));
    return request;
}

QNetworkRequest EdgeClient::_synthesis_request() const {
    QUrl url(text_of(_settings.websocket_base + _settings.base_path + "/edge/v1"));
    QUrlQuery query;
    query.addQueryItem("TrustedClientToken", text_of(_settings.trusted_client_token));
    query.addQueryItem("ConnectionId", text_of(edge::random_id()));
    query.addQueryItem("Sec-MS-GEC",
                       text_of(edge::sec_ms_gec(corrected_now(), _settings.trusted_client_token)));
    query.addQueryItem("Sec-MS-GEC-Version", text_of("2-" + _settings.browser_version));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("User-Agent", bytes_of(_settings.user_agent));
    request.setRawHeader("Accept-Language", bytes_of(_settings.accept_language));
    request.setRawHeader("Cookie", bytes_of("muid=" + edge::random_muid() + ";"));
    return request;
}

std::optional<std::vector<EdgeVoiceRecord>> EdgeClient::list_voices() {
    for (bool corrected = false;; corrected = true) {
        net::HttpResponse response;
        try {
            response = net::http_exchange(*_network, _voice_list_request(), "GET", {},
                                          _settings.voice_list_timeout_ms, net::kMaxTextBodyBytes);
        } catch (const net::HttpTransportError& e) {
            if (e.kind() == net::HttpTransportError::Kind::TooLarge)
                throw EdgeError(std::string("Resposta inválida do serviço Edge: ") + e.what());
            throw EdgeError(unreachable_text(e.what()),
                            e.kind() == net::HttpTransportError::Kind::Unreachable
                                ? frame::FailureKind::Unreachable
                                : frame::FailureKind::Other);
        }
        if (response.status == 403 && !corrected && learn_clock(response.header("Date")))
            continue;
        if (!net::is_success_status(response.status))
            throw EdgeError(refusal_text(response.status, response.reason),
                            frame::FailureKind::AccessRefused);
        try {
            return edge::parse_voice_list(
                std::string_view(response.body.constData(), response.body.size()));
        } catch (const edge::ProtocolError& e) {
            throw EdgeError(e.what());
        }
    }
}

void EdgeClient::synthesize_to_file(const std::string& text, const std::string& voice,
                                    const std::string& rate, const std::string& volume,
                                    const std::string& mp3_path) {
    const std::vector<std::string> chunks = edge::service_chunks(edge::prepare_text(text));
    if (chunks.empty())
        throw EdgeError("O texto não tem nada que o serviço Edge possa falar");
    const FilePtr out(open_scratch(mp3_path));
    if (!out)
        throw EdgeError("Não foi possível gravar o arquivo MP3 temporário " + mp3_path + ": " +
                        system_error_text(errno));
    const std::string voice_long_name = edge::long_voice_name(voice);
    for (const std::string& chunk : chunks)
        _speak_chunk(voice_long_name, rate, volume, chunk, out.get());
    if (const std::error_code error = end_scratch(out.get()))
        throw EdgeError("Falha ao gravar o áudio recebido do serviço Edge: " +
                        system_error_text(error));
}

void EdgeClient::_speak_chunk(const std::string& voice_long_name, const std::string& rate,
                              const std::string& volume, const std::string& escaped_chunk,
                              std::FILE* out) {
    bool reconnected = false;
    for (bool retried = false;;) {
        const std::string timestamp = edge::javascript_date(corrected_now());
        const std::string request_id = edge::random_id();
        const std::string ssml =
            edge::ssml_message(request_id, timestamp, voice_long_name, rate, volume, escaped_chunk);
        // The connection of the last turn serves the next while the service keeps it open.
        const bool reused = _connection && _connection->idle();
        TurnEnd end;
        if (!reused) {
            _connection.reset();
            auto connection = std::make_unique<EdgeConnection>(_synthesis_request(), _settings);
            end = connection->open(edge::speech_config_message(timestamp, _settings.output_format));
            if (end.completed)
                _connection = std::move(connection);
        }
        if (_connection) {
            end = _connection->turn(request_id, ssml, out);
            if (!end.completed)
                _connection.reset();
        }
        if (end.completed)
            return;
        // A kept connection the service has let go meanwhile: a new one takes the request.
        if (reused && end.closed_before_audio && !reconnected) {
            reconnected = true;
            continue;
        }
        if (end.closed_before_audio)
            throw net::ServiceBusy(end.error);
        if (!end.handshake_refused)
            throw EdgeError(end.error, end.unreachable ? frame::FailureKind::Unreachable
                                                       : frame::FailureKind::Other);

        // Nothing that answers HTTP there: the connection itself was refused.
        const auto answer =
            probe_handshake(_synthesis_request(), _settings.origin, _settings.connect_timeout_ms);
        if (!answer)
            throw EdgeError(end.error, frame::FailureKind::Unreachable);
        if (!retried) {
            retried = true;
            // A refusal that does not repeat is worth one more try, as is one with the
            // service's clock to correct ours.
            if (answer->status == 101 ||
                (answer->status == 403 && learn_clock(QByteArray::fromStdString(answer->date))))
                continue;
        }
        if (answer->status == 101)
            throw EdgeError("Serviço Edge recusou a conexão");
        if (net::is_busy_status(answer->status))
            throw net::ServiceBusy(refusal_text(answer->status, answer->reason));
        // Refused again after a second look: every request would be.
        throw EdgeError(refusal_text(answer->status, answer->reason),
                        frame::FailureKind::AccessRefused);
    }
}

}  // namespace vozelim::edge
