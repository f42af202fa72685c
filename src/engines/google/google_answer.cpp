/*
 * Turns the Google service's answers into what the worker uses, and words its failures.
 * parse_google_answer repairs a body's UTF-8, reads it as a JSON object and names any parse error
 * in Portuguese. google_voices and the worker read members from that object through google_text,
 * which gives scalars as text and everything else as empty. append_google_samples checks one
 * decoded WAV answer against the request and adds its sample bytes to a buffer that all pieces of
 * a request share. Every refusal goes through google_invalid_answer, so each starts with
 * kInvalidAnswerText.
 */
#include "engines/google/google_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <QVariant>
#include <cstring>

#include "audio/wav_io.h"
#include "common/text.h"

namespace vozelim::google {

const char kInvalidAnswerText[] = "Resposta inválida do Google TTS";

std::runtime_error google_invalid_answer(const std::string& why) {
    return std::runtime_error(std::string(kInvalidAnswerText) + ": " + why);
}

const char kAnswerBodySeparator[] = " - ";

std::string google_failure_summary(const std::string& text) {
    // Only the first separator splits: the part before it stays as the status line and the rest is
    // read as JSON, so HTTP 403 Forbidden - {"error": {"message": "API key not valid"}} becomes
    // HTTP 403 Forbidden: API key not valid.
    const std::size_t body = text.find(kAnswerBodySeparator);
    // compare also fails on a text shorter than five characters, so short texts come back
    // unchanged.
    if (text.compare(0, 5, "HTTP ") != 0 || body == std::string::npos)
        return text;
    const QJsonDocument answer = QJsonDocument::fromJson(
        QByteArray::fromStdString(text.substr(body + std::strlen(kAnswerBodySeparator))));
    // A body that is not JSON, such as one cut short with an ellipsis, gives an empty document, an
    // empty object and so an empty message, and the text is returned whole.
    const QString message = answer.object().value("error").toObject().value("message").toString();
    if (message.isEmpty())
        return text;
    return text.substr(0, body) + ": " + message.toStdString();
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

namespace {

// What is wrong with a JSON text, in the user's words (Qt's are English).
std::string json_error_text(QJsonParseError::ParseError error) {
    // Each of Qt's parse errors gets its own Portuguese wording; any other code falls to the
    // numbered text.
    switch (error) {
        case QJsonParseError::UnterminatedObject:
            return "objeto sem fim";
        case QJsonParseError::MissingNameSeparator:
            return "falta ':' depois de um nome";
        case QJsonParseError::UnterminatedArray:
            return "lista sem fim";
        case QJsonParseError::MissingValueSeparator:
            return "falta ',' entre valores";
        case QJsonParseError::IllegalValue:
            return "valor inválido";
        case QJsonParseError::TerminationByNumber:
            return "o texto acaba dentro de um número";
        case QJsonParseError::IllegalNumber:
            return "número inválido";
        case QJsonParseError::IllegalEscapeSequence:
            return "sequência de escape inválida";
        case QJsonParseError::IllegalUTF8String:
            return "UTF-8 inválido";
        case QJsonParseError::UnterminatedString:
            return "texto sem aspas de fim";
        case QJsonParseError::MissingObject:
            return "falta um objeto";
        case QJsonParseError::DeepNesting:
            return "aninhamento profundo demais";
        case QJsonParseError::DocumentTooLarge:
            return "documento grande demais";
        case QJsonParseError::GarbageAtEnd:
            return "sobra texto depois do fim";
        default:
            return "erro de JSON (código " + std::to_string(static_cast<int>(error)) + ")";
    }
}

}  // namespace

QJsonObject parse_google_answer(const QByteArray& body) {
    // Qt parses the text only after utf8_replace_invalid has run on it, so the reported offset
    // counts into that repaired text, not into the raw body.
    const std::string text = utf8_replace_invalid(std::string_view(body.data(), body.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError) {
        throw google_invalid_answer("JSON ilegível (" + json_error_text(error.error) +
                                    " na posição " + std::to_string(error.offset) + ")");
    }
    // A valid document whose top level is an array gives an empty object here, so callers find
    // every member missing and no exception is thrown.
    return document.object();
}

std::vector<GoogleVoiceInfo> google_voices(const QJsonObject& answer) {
    std::vector<GoogleVoiceInfo> voices;
    // A missing or non-array "voices" member reads as an empty array and gives an empty list; a
    // non-object item reads as an empty object and the check below drops it.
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
        // A voice is kept only if it has a name and at least one non-empty language code; an entry
        // with a name and languageCodes [""] is dropped.
        if (!voice.name.empty() && !voice.language_codes.empty()) {
            voices.push_back(std::move(voice));
        }
    }
    return voices;
}

void append_google_samples(const std::vector<std::uint8_t>& audio, long long sample_rate,
                           std::vector<std::uint8_t>& samples) {
    // The magic-number check runs first, so a non-WAV answer gets its own message and not
    // parse_wav's.
    if (!looks_like_wav(audio.data(), audio.size()))
        throw google_invalid_answer("o áudio não é um arquivo WAV");
    WavView wav;
    try {
        wav = parse_wav(audio.data(), audio.size());
    } catch (const WavError& e) {
        throw google_invalid_answer(e.what());
    }
    // sample_width counts bytes: 2 means 16 bits, hence the times eight in the message.
    if (wav.format.channels != 1 || wav.format.sample_width != 2) {
        throw google_invalid_answer("áudio WAV com " + std::to_string(wav.format.channels) +
                                    " canal(is) de " + std::to_string(wav.format.sample_width * 8) +
                                    " bits; esperado mono de 16 bits");
    }
    // Every piece must come back at the requested rate, so that pieces appended to one buffer play
    // as one stream; a 22050 Hz answer to a 24000 Hz request throws.
    if (wav.format.sample_rate != sample_rate) {
        throw google_invalid_answer("áudio WAV a " + std::to_string(wav.format.sample_rate) +
                                    " Hz; pedido a " + std::to_string(sample_rate) + " Hz");
    }
    // Only the data chunk's bytes are appended; the header of each WAV answer is dropped.
    samples.insert(samples.end(), wav.data, wav.data + wav.data_size);
}

}  // namespace vozelim::google
