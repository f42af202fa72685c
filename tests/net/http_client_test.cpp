/*
 * Tests http_exchange against a local scripted HTTP server. It must send the method, headers and
 * body as given, and return status, reason, headers and the whole body for any status, error
 * statuses and redirects included. Bodies past a size bound are refused. Transport failures must
 * come out as HttpTransportError kinds whose Portuguese messages name the host but never the path
 * or query. Requests carry kSecret in their query so each failure test can check that it does not
 * leak into the message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "net/http_client.h"
#include "support/local_http_server.h"
#include "support/self_signed_tls.h"
#include "support/wine.h"

namespace vozelim::net {
namespace {

using test::LocalHttpServer;
using test::ScriptedReply;
using ::testing::HasSubstr;
using ::testing::Not;

// What would leak if an error text quoted the request URL.
const char kSecret[] = "S3CR3T-k3y";

// A GET whose query holds kSecret, used wherever a message must be shown not to quote the URL.
QNetworkRequest request_to(const QString& base) {
    return QNetworkRequest(QUrl(base + "/v1/voices?key=" + kSecret));
}

// Runs an exchange that is expected to throw and returns the error; if an answer arrives instead,
// the test fails and an Other error with empty text is returned so the caller's checks can still
// run.
HttpTransportError transport_error(const QString& base, int timeout_ms = 5000) {
    QNetworkAccessManager network;
    try {
        http_exchange(network, request_to(base), "GET", {}, timeout_ms, kMaxTextBodyBytes);
    } catch (const HttpTransportError& e) {
        return e;
    }
    ADD_FAILURE() << "an answer arrived from " << base.toStdString();
    return HttpTransportError(HttpTransportError::Kind::Other, "");
}

// A 100000-byte body comes back whole, header lookup ignores case ("x-extra"), a missing header
// gives an empty value, and the server sees the query apart from the path.
TEST(HttpExchange, SendsMethodHeadersAndBodyAndReturnsTheAnswerWhole) {
    LocalHttpServer server;
    ScriptedReply reply = ScriptedReply::json(200, "OK", QByteArray(100000, 'x'));
    reply.headers.emplaceBack("X-Extra", "yes");
    server.enqueue(reply);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.base_url() + "/v1/text:synthesize?key=abc"));
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");

    const HttpResponse response =
        http_exchange(network, request, "POST", "{\"a\": \"\\u00e7\"}", 5000, kMaxTextBodyBytes);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    EXPECT_EQ(response.body, QByteArray(100000, 'x'));
    EXPECT_EQ(response.header("x-extra"), "yes");
    EXPECT_EQ(response.header("Missing"), QByteArray());
    const std::vector<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const test::RecordedRequest& seen = requests[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/text:synthesize");
    EXPECT_EQ(seen.query, "key=abc");
    EXPECT_EQ(seen.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(seen.body, "{\"a\": \"\\u00e7\"}");
}

// An empty GET sends no Content-Length header at all, not one of zero.
TEST(HttpExchange, GetSendsNoBody) {
    LocalHttpServer server;
    server.enqueue(ScriptedReply::json(200, "OK", "{}"));
    QNetworkAccessManager network;
    http_exchange(network, request_to(server.base_url()), "GET", {}, 5000, kMaxTextBodyBytes);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].body, QByteArray());
    EXPECT_EQ(server.requests()[0].header_count("Content-Length"), 0);
}

// Error statuses do not throw, and the 302 with a Location is not followed: the server sees
// exactly one request per case.
TEST(HttpExchange, ErrorStatusesAndRedirectsAreAnswers) {
    struct Case {
        int status;
        QByteArray reason;
        QByteArray body;
    };
    const Case cases[] = {
        {400, "Bad Request", "{\"error\": {\"code\": 400}}"},
        {401, "Unauthorized", "no"},
        {403, "Forbidden", "{\"error\": {\"code\": 403}}"},
        {404, "Not Found", ""},
        {429, "Too Many Requests", "slow down"},
        {500, "Internal Server Error", ""},
        {503, "Service Unavailable", "later"},
        {302, "Found", ""},
    };
    LocalHttpServer server;
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        ScriptedReply reply = ScriptedReply::json(c.status, c.reason, c.body);
        reply.headers.emplaceBack("Location", "http://127.0.0.1:1/elsewhere");
        server.enqueue(reply);
        const HttpResponse response = http_exchange(network, request_to(server.base_url()), "GET",
                                                    {}, 5000, kMaxTextBodyBytes);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.reason, c.reason.toStdString());
        EXPECT_EQ(response.body, c.body) << c.status;
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

// qCompress output without its first 4 bytes is a zlib stream, sent as deflate; Qt inflates it,
// and the caller's "compress" is replaced by an Accept-Encoding that offers deflate.
TEST(HttpExchange, CallersEncodingsGiveWayToTheOnesQtUndoes) {
    LocalHttpServer server;
    const QByteArray text = QByteArray("compressible ").repeated(200);
    ScriptedReply reply = ScriptedReply::json(200, "OK", qCompress(text).mid(4));
    reply.headers.emplaceBack("Content-Encoding", "deflate");
    server.enqueue(reply);
    QNetworkAccessManager network;
    QNetworkRequest request = request_to(server.base_url());
    request.setRawHeader("Accept-Encoding", "compress");

    const HttpResponse response =
        http_exchange(network, request, "GET", {}, 5000, kMaxTextBodyBytes);

    EXPECT_EQ(response.body, text);
    const QByteArray advertised = server.requests().at(0).header("Accept-Encoding").value_or("");
    EXPECT_THAT(advertised.toStdString(), HasSubstr("deflate"));
    EXPECT_THAT(advertised.toStdString(), Not(HasSubstr("compress")));
}

// A body exactly at its bound is accepted and one byte more is refused, whether its size is known
// from Content-Length or only as it arrives; error answers are held to the text bound even when
// the caller passes the audio bound.
TEST(HttpExchange, BodiesPastTheirBoundAreRefused) {
    struct Case {
        ScriptedReply reply;
        qint64 limit;
        bool accepted;
    };
    // A close-delimited reply has no Content-Length and ends when the server closes the
    // connection.
    const auto reply = [](int status, qsizetype size, bool close_delimited) {
        ScriptedReply r =
            ScriptedReply::json(status, status == 200 ? "OK" : "Error", QByteArray(size, 'x'));
        r.close_delimited = close_delimited;
        return r;
    };
    const Case cases[] = {
        {reply(200, 1000, false), 1000, true},
        {reply(200, 1000, true), 1000, true},
        {reply(200, 1001, false), 1000, false},  // known from Content-Length
        {reply(200, 1001, true), 1000, false},   // known only as it arrives
        {reply(200, 3'000'000, true), 1000, false},
        // Error answers are bounded as text, whatever the caller's bound.
        {reply(500, kMaxTextBodyBytes, true), kMaxAudioBodyBytes, true},
        {reply(500, kMaxTextBodyBytes + 1, true), kMaxAudioBodyBytes, false},
        {reply(500, kMaxTextBodyBytes + 1, false), kMaxAudioBodyBytes, false},
    };
    // Each case at a path of its own: Qt may send a request again once its connection is
    // closed under it, and that must not take the next case's answer.
    LocalHttpServer server;
    // The handler picks the reply by the number in the path, so a request Qt sends again gets its
    // own case's reply.
    server.set_handler([&cases](const test::RecordedRequest& request) {
        return cases[request.path.mid(1).toInt()].reply;
    });
    QNetworkAccessManager network;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QNetworkRequest request(
            QUrl(server.base_url() + "/" + QString::number(i) + "?key=" + kSecret));
        const std::string what = std::to_string(c.reply.status) + " " +
                                 std::to_string(c.reply.body.size()) + " bytes" +
                                 (c.reply.close_delimited ? " until closed" : "");
        try {
            const HttpResponse response = http_exchange(network, request, "GET", {}, 5000, c.limit);
            EXPECT_TRUE(c.accepted) << what;
            EXPECT_EQ(response.body, c.reply.body) << what;
        } catch (const HttpTransportError& e) {
            EXPECT_FALSE(c.accepted) << what << ": " << e.what();
            EXPECT_EQ(e.kind(), HttpTransportError::Kind::TooLarge) << what;
            // The message names the bound that applied: the caller's 1000 bytes, or the text bound
            // for error answers.
            EXPECT_THAT(e.what(), HasSubstr(c.limit == 1000 ? "mais de 1000 bytes recebidos de "
                                                            : "mais de 1 MiB recebidos de "));
            EXPECT_THAT(e.what(), Not(HasSubstr(kSecret)));
        }
    }
}

// A self-signed certificate makes the service unreachable, and the server records no request
// because none gets past the handshake.
TEST(HttpExchange, UntrustedCertificateIsUnreachableAsATlsFailure) {
    if (test::under_wine())
        GTEST_SKIP() << test::kWineUntrustedTls;
    LocalHttpServer tls_server(test::self_signed_tls());
    const HttpTransportError error = transport_error(tls_server.base_url());
    EXPECT_EQ(error.kind(), HttpTransportError::Kind::Unreachable) << error.what();
    // What was wrong with the certificate, in Portuguese: Qt's words are English.
    EXPECT_THAT(error.what(), HasSubstr("falha de TLS com 127.0.0.1: o certificado "));
    EXPECT_THAT(error.what(), Not(HasSubstr("certificate")));
    EXPECT_THAT(error.what(), Not(HasSubstr(kSecret)));
    EXPECT_THAT(error.what(), Not(HasSubstr("/v1/voices")));
    EXPECT_EQ(tls_server.requests().size(), 0u);
}

// A closed port, a server that closes the connection and a host that cannot be resolved all count
// as unreachable; each message names the host or what happened, never the path or key.
TEST(HttpExchange, ServiceOutOfReachIsUnreachableWithoutTheUrl) {
    LocalHttpServer closing_server;
    closing_server.set_handler([](const test::RecordedRequest&) { return ScriptedReply::close(); });

    const struct {
        QString base;
        std::string mentions;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1").arg(test::closed_port()),
         "conexão recusada por 127.0.0.1"},
        {closing_server.base_url(), "encerrada"},
        {QStringLiteral("http://no-such-host.invalid"), "no-such-host.invalid"},
    };
    for (const auto& c : cases) {
        const HttpTransportError error = transport_error(c.base);
        EXPECT_EQ(error.kind(), HttpTransportError::Kind::Unreachable) << error.what();
        EXPECT_THAT(error.what(), HasSubstr(c.mentions));
        EXPECT_THAT(error.what(), Not(HasSubstr(kSecret)));
        EXPECT_THAT(error.what(), Not(HasSubstr("/v1/voices")));
    }
}

// An unsupported scheme is an Other failure with an exact Portuguese message that names only the
// host.
TEST(HttpExchange, OtherFailuresAreDescribedWithoutTheUrl) {
    const HttpTransportError error = transport_error("gopher://127.0.0.1");
    EXPECT_EQ(error.kind(), HttpTransportError::Kind::Other);
    EXPECT_STREQ(error.what(), "erro de rede com 127.0.0.1: protocolo gopher não suportado");
}

// A server that takes the request but never answers gives TimedOut after 2000 ms; the recorded
// request shows that the wait began after the request was sent.
TEST(HttpExchange, ServerThatNeverAnswersTimesOut) {
    LocalHttpServer server;
    server.enqueue(ScriptedReply::hang());
    // Long enough for a slow (sanitized, loaded) run to deliver the request first.
    const HttpTransportError error = transport_error(server.base_url(), 2000);
    EXPECT_EQ(error.kind(), HttpTransportError::Kind::TimedOut);
    EXPECT_THAT(error.what(), Not(HasSubstr(kSecret)));
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace vozelim::net
