// libFuzzer target for the JSON writer of Google requests: its output is printable ASCII,
// and Qt's JSON parser reads it back as the text that went in (invalid UTF-8 as U+FFFD).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/google/google_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string json = vozelim::google::json_string(text);
    for (const char c : json) {
        if (c < 0x20 || c > 0x7E)
            std::abort();
    }
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        std::abort();
    const QString read = document.array().at(0).toString();
    if (read != QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        std::abort();

    // The whole request body is one JSON object too.
    const std::string body = vozelim::google::google_synthesis_body(text, text, text, 24000);
    if (!QJsonDocument::fromJson(QByteArray::fromStdString(body), &error).isObject())
        std::abort();
    return 0;
}
