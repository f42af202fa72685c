/*
 * Parses the raw bytes a test server received into a RecordedRequest and answers lookups on it.
 * parse_recorded_request splits the head at the first blank line, reads the start line and the
 * headers, and takes the body only once Content-Length bytes have arrived. header, header_count
 * and query_values then search the stored fields, and query_value is built on query_values.
 */
#include "support/recorded_request.h"

namespace vozelim::test {

std::optional<RecordedRequest> parse_recorded_request(const QByteArray& buffer) {
    // With no blank line yet the head is incomplete, so the caller gets nothing and must wait for
    // more bytes.
    const qsizetype head_end = buffer.indexOf("\r\n\r\n");
    if (head_end < 0)
        return std::nullopt;
    // Lines are split on '\n' alone; the trimmed() calls below drop each trailing '\r'.
    const QList<QByteArray> lines = buffer.left(head_end).split('\n');
    RecordedRequest request;
    // A start line "GET /v1?a=1 HTTP/1.1" gives method GET and target /v1?a=1, and value() turns
    // any missing part into an empty array.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = start.value(1);
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with one at the very start and so no name, are skipped.
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A request with no Content-Length has no body, and a value that is not a number also reads as
    // 0.
    const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
    const qsizetype body_start = head_end + 4;
    // With head_end at 100 the body starts at 104, so a Content-Length of 10 needs at least 114
    // bytes in the buffer.
    if (buffer.size() - body_start < length)
        return std::nullopt;
    // Bytes past the declared length, such as a following request, are left out of the body.
    request.body = buffer.mid(body_start, length);
    return request;
}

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
        // '+' becomes a space before percent decoding, so an encoded %2B still decodes to a
        // literal plus.
        item.replace('+', ' ');
        const qsizetype equals = item.indexOf('=');
        const QByteArray key = QByteArray::fromPercentEncoding(item.left(equals));
        // The equals check drops items with no '=', so "a&b=1" yields nothing for a.
        if (key == name && equals >= 0) {
            values.push_back(QByteArray::fromPercentEncoding(item.mid(equals + 1)));
        }
    }
    return values;
}

QString RecordedRequest::query_value(const QByteArray& name) const {
    const std::vector<QByteArray> values = query_values(name);
    // An absent parameter and an empty value both read as empty text.
    return values.empty() ? QString() : QString::fromUtf8(values.front());
}

}  // namespace vozelim::test
