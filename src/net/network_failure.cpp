/*
 * Turns the program's own connection failures and Qt's reply, socket and certificate error codes
 * into Portuguese texts for the user. Each function is a single switch with no shared state.
 * failure_text names the host in every case, and reply_error_text uses the URL only for its scheme
 * in the two protocol cases. Any code without a case of its own falls to by_code or to a coded
 * certificate text, so an unexpected value still yields a message.
 */
#include "net/network_failure.h"

namespace vozelim::net {
namespace {

// The last resort for a value with no text of its own, keeping the raw integer so such messages
// stay distinguishable: code 99 gives "erro de rede (código 99)".
QString by_code(int code) {
    return QStringLiteral("erro de rede (código %1)").arg(code);
}

}  // namespace

// host is inserted as given, even when empty; tls_errors is read only in the TlsFailed case.
QString failure_text(Failure failure, const QString& host, const QStringList& tls_errors) {
    switch (failure) {
        case Failure::HostNotFound:
            return QStringLiteral("servidor não encontrado: %1").arg(host);
        case Failure::ConnectionRefused:
            return QStringLiteral("conexão recusada por %1").arg(host);
        case Failure::ConnectionClosed:
            return QStringLiteral("conexão encerrada por %1").arg(host);
        case Failure::TlsFailed:
            // With host "h" and tls_errors {"a", "b"} the text is "falha de TLS com h: a; b"; an
            // empty list drops the colon part, so no dangling ": " is left.
            return tls_errors.isEmpty()
                       ? QStringLiteral("falha de TLS com %1").arg(host)
                       : QStringLiteral("falha de TLS com %1: %2").arg(host, tls_errors.join("; "));
        // TimedOut breaks out instead of returning so that the text after the switch also covers
        // any value outside the enumerators, such as one cast from an integer, and the function
        // returns a string on every path.
        case Failure::TimedOut:
            break;
    }
    return QStringLiteral("tempo esgotado aguardando %1").arg(host);
}

// Only the codes listed get their own text; every other QNetworkReply code goes to by_code with
// its integer value. That includes the connection, TLS and timeout codes, which have no case here.
QString reply_error_text(QNetworkReply::NetworkError error, const QUrl& url) {
    using Error = QNetworkReply::NetworkError;
    switch (error) {
        case Error::TemporaryNetworkFailureError:
            return QStringLiteral("a rede está temporariamente indisponível");
        case Error::NetworkSessionFailedError:
            return QStringLiteral("a conexão de rede caiu");
        case Error::BackgroundRequestNotAllowedError:
            return QStringLiteral("o sistema não permite acesso à rede agora");
        case Error::TooManyRedirectsError:
            return QStringLiteral("redirecionamentos demais");
        case Error::InsecureRedirectError:
            return QStringLiteral("redirecionamento inseguro (de HTTPS para HTTP) recusado");
        case Error::UnknownNetworkError:
            return QStringLiteral("erro de rede desconhecido");
        case Error::ProxyConnectionRefusedError:
            return QStringLiteral("conexão recusada pelo proxy");
        case Error::ProxyConnectionClosedError:
            return QStringLiteral("conexão encerrada pelo proxy");
        case Error::ProxyNotFoundError:
            return QStringLiteral("proxy não encontrado");
        case Error::ProxyTimeoutError:
            return QStringLiteral("tempo esgotado aguardando o proxy");
        case Error::ProxyAuthenticationRequiredError:
            return QStringLiteral("o proxy pede autenticação");
        case Error::UnknownProxyError:
            return QStringLiteral("erro desconhecido do proxy");
        case Error::ProtocolUnknownError:
            return QStringLiteral("protocolo %1 não suportado").arg(url.scheme());
        case Error::ProtocolInvalidOperationError:
            return QStringLiteral("operação inválida para o protocolo %1").arg(url.scheme());
        case Error::ProtocolFailure:
            return QStringLiteral("resposta ilegível do servidor");
        default:
            return by_code(static_cast<int>(error));
    }
}

// These texts name no host. UnknownSocketError has its own wording, and only values outside the
// listed cases are shown by code.
QString socket_error_text(QAbstractSocket::SocketError error) {
    using Error = QAbstractSocket::SocketError;
    switch (error) {
        case Error::ConnectionRefusedError:
            return QStringLiteral("conexão recusada");
        case Error::RemoteHostClosedError:
            return QStringLiteral("conexão encerrada pelo servidor");
        case Error::HostNotFoundError:
            return QStringLiteral("servidor não encontrado");
        case Error::SocketAccessError:
            return QStringLiteral("acesso à rede negado");
        case Error::SocketResourceError:
            return QStringLiteral("recursos de rede esgotados");
        case Error::SocketTimeoutError:
            return QStringLiteral("tempo esgotado");
        case Error::NetworkError:
            return QStringLiteral("falha na rede");
        // Both address errors share one text, since either way the local address cannot be used.
        case Error::AddressInUseError:
        case Error::SocketAddressNotAvailableError:
            return QStringLiteral("endereço de rede indisponível");
        case Error::UnsupportedSocketOperationError:
            return QStringLiteral("operação de rede não suportada");
        case Error::ProxyAuthenticationRequiredError:
            return QStringLiteral("o proxy pede autenticação");
        case Error::SslHandshakeFailedError:
            return QStringLiteral("falha de TLS");
        case Error::ProxyConnectionRefusedError:
            return QStringLiteral("conexão recusada pelo proxy");
        case Error::ProxyConnectionClosedError:
            return QStringLiteral("conexão encerrada pelo proxy");
        case Error::ProxyConnectionTimeoutError:
            return QStringLiteral("tempo esgotado aguardando o proxy");
        case Error::ProxyNotFoundError:
            return QStringLiteral("proxy não encontrado");
        case Error::ProxyProtocolError:
            return QStringLiteral("resposta ilegível do proxy");
        case Error::SslInternalError:
            return QStringLiteral("erro interno de TLS");
        case Error::SslInvalidUserDataError:
            return QStringLiteral("dados de TLS inválidos");
        case Error::TemporaryError:
            return QStringLiteral("erro temporário de rede");
        case Error::UnknownSocketError:
            return QStringLiteral("erro de rede desconhecido");
        default:
            return by_code(static_cast<int>(error));
    }
}

// Only the error value is read; the certificate the QSslError carries is never shown.
QString tls_error_text(const QSslError& error) {
    using Error = QSslError::SslError;
    switch (error.error()) {
        // Related certificate errors share a phrase, so a list of such texts may repeat one.
        case Error::UnableToGetIssuerCertificate:
        case Error::UnableToGetLocalIssuerCertificate:
            return QStringLiteral("o emissor do certificado não é conhecido");
        case Error::UnableToDecryptCertificateSignature:
        case Error::UnableToDecodeIssuerPublicKey:
        case Error::CertificateSignatureFailed:
            return QStringLiteral("a assinatura do certificado não confere");
        case Error::CertificateNotYetValid:
            return QStringLiteral("o certificado ainda não é válido");
        case Error::CertificateExpired:
            return QStringLiteral("o certificado expirou");
        case Error::InvalidNotBeforeField:
        case Error::InvalidNotAfterField:
            return QStringLiteral("o certificado tem datas inválidas");
        case Error::SelfSignedCertificate:
            return QStringLiteral("o certificado é autoassinado e não é confiável");
        case Error::SelfSignedCertificateInChain:
            return QStringLiteral(
                "a cadeia do certificado tem um autoassinado que não é confiável");
        case Error::UnableToVerifyFirstCertificate:
            return QStringLiteral("não foi possível verificar o certificado");
        case Error::CertificateRevoked:
            return QStringLiteral("o certificado foi revogado");
        case Error::InvalidCaCertificate:
            return QStringLiteral("o certificado da autoridade certificadora é inválido");
        case Error::PathLengthExceeded:
            return QStringLiteral("a cadeia de certificados é longa demais");
        case Error::InvalidPurpose:
            return QStringLiteral("o certificado não serve para este uso");
        case Error::CertificateUntrusted:
            return QStringLiteral("o certificado não é confiável");
        case Error::CertificateRejected:
            return QStringLiteral("o certificado foi rejeitado");
        case Error::SubjectIssuerMismatch:
        case Error::AuthorityIssuerSerialNumberMismatch:
            return QStringLiteral("o emissor do certificado não confere");
        case Error::NoPeerCertificate:
            return QStringLiteral("o servidor não apresentou certificado");
        case Error::HostNameMismatch:
            return QStringLiteral("o certificado é de outro servidor");
        case Error::NoSslSupport:
            return QStringLiteral("TLS indisponível neste sistema");
        case Error::CertificateBlacklisted:
            return QStringLiteral("o certificado está bloqueado");
        // An unlisted value keeps its integer in certificate wording, distinct from by_code: code
        // 50 gives "erro de certificado (código 50)".
        default:
            return QStringLiteral("erro de certificado (código %1)")
                .arg(static_cast<int>(error.error()));
    }
}

}  // namespace vozelim::net
