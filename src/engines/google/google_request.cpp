/*
 * Builds the synthesis request body as text. json_string escapes a string one UTF-16 unit at a
 * time into pure ASCII. google_synthesis_body splices three such strings and the rate into a fixed
 * template.
 */
#include "engines/google/google_request.h"

#include <QString>

namespace vozelim::google {
namespace {

const char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char16_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

std::string json_string(std::string_view text) {
    // UTF-16 code units give the surrogate pairs for free; fromUtf8 replaces invalid bytes.
    const QString units = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::string out;
    // This is a lower bound only: every escape makes the result longer than one byte per unit.
    out.reserve(units.size() + 2);
    out += '"';
    for (const QChar qc : units) {
        const char16_t c = qc.unicode();
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // DEL (0x7F) and every non-ASCII unit fall outside this range, so they are
                // escaped.
                if (c >= 0x20 && c <= 0x7E) {
                    out += static_cast<char>(c);
                } else {
                    append_unicode_escape(out, c);
                }
        }
    }
    out += '"';
    return out;
}

std::string google_synthesis_body(std::string_view text, std::string_view language_code,
                                  std::string_view voice_name, long long sample_rate) {
    // The rate goes in as a plain integer; only the three strings are escaped.
    return "{\"input\": {\"text\": " + json_string(text) +
           "}, \"voice\": {\"languageCode\": " + json_string(language_code) +
           ", \"name\": " + json_string(voice_name) +
           "}, \"audioConfig\": {\"audioEncoding\": \"LINEAR16\", \"sampleRateHertz\": " +
           std::to_string(sample_rate) + "}}";
}

}  // namespace vozelim::google
