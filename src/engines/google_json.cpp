/*
 * Gathers the Google TTS answer and request helpers in the vozelim namespace. On the answer side
 * it covers error texts, reading scalars, JSON parsing, voice lists and WAV sample checks; on the
 * request side it covers the hand-written request body. decode_base64_lenient turns an answer's
 * audioContent into the bytes that append_google_samples then checks as WAV.
 */
#include "engines/google_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include "audio/wav_io.h"
#include "common/text.h"

namespace vozelim {
namespace {

const char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char16_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

// The value of a Base64 digit, or -1 for a character outside the alphabet.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

const char google_invalid_answer_text[] = "Resposta inválida do Google TTS";

std::runtime_error google_invalid_answer(const std::string& why) {
    // Every refusal shares this prefix, as in "Resposta inválida do Google TTS: o áudio não é um
    // arquivo WAV".
    return std::runtime_error(std::string(google_invalid_answer_text) + ": " + why);
}

std::string google_text(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return value.toVariant().toString().toStdString();
        default:
            return {};
    }
}

QJsonObject parse_google_answer(const QByteArray& body) {
    const std::string text = utf8_replace_invalid(std::string_view(body.data(), body.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt's errorString words the reason, and the offset counts into the repaired text.
        throw google_invalid_answer("JSON ilegível (" + error.errorString().toStdString() +
                                    " na posição " + std::to_string(error.offset) + ")");
    }
    return document.object();
}

std::vector<GoogleVoiceInfo> google_voices(const QJsonObject& answer) {
    std::vector<GoogleVoiceInfo> voices;
    // A missing "voices" member yields an empty list; entries without a name or without any
    // non-empty language code are dropped.
    for (const QJsonValue& item : answer.value("voices").toArray()) {
        const QJsonObject entry = item.toObject();
        GoogleVoiceInfo voice;
        voice.name = google_text(entry.value("name"));
        voice.gender = google_text(entry.value("ssmlGender"));
        if (voice.gender.empty())
            voice.gender = "N/D";
        for (const QJsonValue& code : entry.value("languageCodes").toArray()) {
            std::string text = google_text(code);
            if (!text.empty())
                voice.language_codes.push_back(std::move(text));
        }
        if (!voice.name.empty() && !voice.language_codes.empty()) {
            voices.push_back(std::move(voice));
        }
    }
    return voices;
}

void append_google_samples(const std::vector<std::uint8_t>& audio, long long sample_rate,
                           std::vector<std::uint8_t>& samples) {
    if (!looks_like_wav(audio.data(), audio.size()))
        throw google_invalid_answer("o áudio não é um arquivo WAV");
    WavView wav;
    try {
        wav = parse_wav(audio.data(), audio.size());
    } catch (const WavError& e) {
        throw google_invalid_answer(e.what());
    }
    // Each piece must match the request exactly, mono 16-bit at the asked rate, so that the
    // appended samples form one stream.
    if (wav.format.channels != 1 || wav.format.sample_width != 2) {
        throw google_invalid_answer("áudio WAV com " + std::to_string(wav.format.channels) +
                                    " canal(is) de " + std::to_string(wav.format.sample_width * 8) +
                                    " bits; esperado mono de 16 bits");
    }
    if (wav.format.sample_rate != sample_rate) {
        throw google_invalid_answer("áudio WAV a " + std::to_string(wav.format.sample_rate) +
                                    " Hz; pedido a " + std::to_string(sample_rate) + " Hz");
    }
    // Only the data chunk is appended; each answer's own header is dropped.
    samples.insert(samples.end(), wav.data, wav.data + wav.data_size);
}

std::string json_string(std::string_view text) {
    // UTF-16 code units give the surrogate pairs for free; fromUtf8 replaces invalid bytes.
    const QString units = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::string out;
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
    // Member order and spacing are fixed text; only the three strings are escaped, and the rate is
    // written as a plain integer.
    return "{\"input\": {\"text\": " + json_string(text) +
           "}, \"voice\": {\"languageCode\": " + json_string(language_code) +
           ", \"name\": " + json_string(voice_name) +
           "}, \"audioConfig\": {\"audioEncoding\": \"LINEAR16\", \"sampleRateHertz\": " +
           std::to_string(sample_rate) + "}}";
}

std::vector<std::uint8_t> decode_base64_lenient(std::string_view text) {
    std::vector<std::uint8_t> out;
    // Reserves three bytes per four input characters, a guess that ignores skipped characters.
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int digits = 0;   // digits of the current group
    int padding = 0;  // "=" seen since the last digit
    for (const char c : text) {
        // An "=" is skipped like a stray character when the group has fewer than two digits. A
        // group of two digits needs two "=" and a group of three needs one, so "TQ==" ends at its
        // second "=" and "TWE=" at its first.
        if (c == '=') {
            // Only "=" that complete a group of at least two digits count as padding.
            if (digits >= 2 && digits + ++padding >= 4) {
                // Two digits hold 12 bits, whose top 8 form one byte; three digits hold 18 bits,
                // which give two bytes. The low padding bits are dropped, so "TWE=" gives 0x4D
                // 0x61.
                if (digits == 2) {
                    out.push_back(static_cast<std::uint8_t>(group >> 4));
                } else {
                    out.push_back(static_cast<std::uint8_t>(group >> 10));
                    out.push_back(static_cast<std::uint8_t>(group >> 2));
                }
                // Decoding stops at the padding, and anything after it is ignored.
                return out;
            }
            continue;
        }
        const int value = sextet(c);
        if (value < 0)
            continue;
        // A digit between two "=" restarts the padding count.
        padding = 0;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++digits == 4) {
            // A full group is 24 bits, and each cast keeps the low 8 bits of its shift.
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // Input that ends mid-group without padding is refused: "TQ" reports 2 characters of 4. An
    // empty or all-stray input decodes to nothing.
    if (digits != 0) {
        throw Base64Error("Base64 incompleto: o último grupo tem " + std::to_string(digits) +
                          (digits == 1 ? " caractere" : " caracteres") + " de 4");
    }
    return out;
}

}  // namespace vozelim
