#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

namespace vozelim::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it reached the server.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query, still percent-encoded
    QByteArray path;    // the target up to "?", still percent-encoded
    QByteArray query;   // the target after "?", still percent-encoded
    HeaderList headers;
    QByteArray body;

    // The first header of that name (any case), or nothing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // How many headers of that name (any case) arrived.
    int header_count(const QByteArray& name) const;
    // Every value of the query parameter `name`, decoded as a web server decodes a form
    // query ("+" is a space, then percent escapes), in order.
    std::vector<QByteArray> query_values(const QByteArray& name) const;
    // The first of them as text; empty when there is none.
    QString query_value(const QByteArray& name) const;
};

// The request whose head (and, as Content-Length says, body) starts `buffer`; nothing while
// more bytes are due.
std::optional<RecordedRequest> parse_recorded_request(const QByteArray& buffer);

}  // namespace vozelim::test
