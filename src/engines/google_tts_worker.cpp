/*
 * Runs the Google Cloud text-to-speech commands a worker receives: "voices" fetches the voice list
 * and posts it as a google_voices event, and "synthesize" sends the text in pieces, decodes each
 * answer's Base64 WAV, joins their 16-bit mono samples and writes one WAV file to the request's
 * temporary path. Handler owns the network manager, made in start() and dropped in stop(), so
 * handle() must run between them. Every request passes through _exchange, which turns transport
 * failures and non-2xx statuses into error texts, and handle() masks the key out of any text that
 * escapes.
 */
#include "engines/google_tts_worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>
#include <stdexcept>
#include <vector>

#include "audio/wav_io.h"
#include "common/text.h"
#include "engines/google_json.h"
#include "engines/http_client.h"
#include "engines/key_mask.h"

namespace vozelim {
namespace {

const char kMissingKey[] = "Informe a API key do Google Cloud TTS";
const char kInvalidAnswer[] = "Resposta inválida do Google TTS";

std::runtime_error invalid_answer(const std::string& why) {
    return std::runtime_error(std::string(kInvalidAnswer) + ": " + why);
}

// A member's text form: numbers and booleans as they read; null, arrays and objects have
// none.
std::string text_of(const QJsonValue& value) {
    // A string passes through QVariant unchanged; only numbers and booleans are converted to text.
    switch (value.type()) {
        case QJsonValue::String:
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return value.toVariant().toString().toStdString();
        default:
            return {};
    }
}

QJsonObject parse_answer(const QByteArray& body) {
    // Bytes that are not valid UTF-8 are replaced first, so the parser only ever sees valid text.
    const std::string text = utf8_replace_invalid(std::string_view(body.data(), body.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError) {
        throw invalid_answer("JSON ilegível (" + error.errorString().toStdString() +
                             " na posição " + std::to_string(error.offset) + ")");
    }
    // A well-formed document that is not an object, such as an array, gives an empty object, and
    // later lookups find no members.
    return document.object();
}

std::vector<GoogleVoiceInfo> voices_of(const QJsonObject& answer) {
    std::vector<GoogleVoiceInfo> voices;
    // A missing or non-array "voices" member gives an empty list; a non-object entry reads as an
    // empty object and is dropped below for having no name.
    for (const QJsonValue& item : answer.value("voices").toArray()) {
        const QJsonObject entry = item.toObject();
        GoogleVoiceInfo voice;
        voice.name = text_of(entry.value("name"));
        voice.gender = text_of(entry.value("ssmlGender"));
        if (voice.gender.empty())
            voice.gender = "N/D";
        for (const QJsonValue& code : entry.value("languageCodes").toArray()) {
            std::string text = text_of(code);
            if (!text.empty())
                voice.language_codes.push_back(std::move(text));
        }
        // A voice is kept only with a name and at least one non-empty language code; any other
        // entry is skipped without a message.
        if (!voice.name.empty() && !voice.language_codes.empty()) {
            voices.push_back(std::move(voice));
        }
    }
    return voices;
}

// The service refuses a text longer than this many bytes (of the text itself, not of its
// JSON form); a longer one is asked for in pieces.
constexpr std::size_t max_text_bytes = 5000;

// How much of a failed answer's body the status line shows.
constexpr std::size_t max_shown_body_characters = 300;

// The first `limit` characters of UTF-8 text, with "…" when there were more.
std::string first_characters(const std::string& text, std::size_t limit) {
    std::size_t at = 0;
    // `count` counts code points: each step moves past one lead byte, then past the continuation
    // bytes (10xxxxxx) after it. With limit 2, "ação" gives "aç…", cut after byte 3; a text of
    // exactly `limit` characters comes back whole, without "…".
    for (std::size_t count = 0; at < text.size(); ++count) {
        if (count == limit)
            return text.substr(0, at) + "…";
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text;
}

// Google sends LINEAR16 as a whole WAV file; only its samples are sound. Anything else is
// not what was asked for, and is refused rather than written.
void append_samples(const std::vector<std::uint8_t>& audio, long long sample_rate,
                    std::vector<std::uint8_t>& samples) {
    // Checked before parsing, so an answer that is not WAV at all gets its own message instead of
    // parse_wav's.
    if (!looks_like_wav(audio.data(), audio.size()))
        throw invalid_answer("o áudio não é um arquivo WAV");
    WavView wav;
    try {
        wav = parse_wav(audio.data(), audio.size());
    } catch (const WavError& e) {
        throw invalid_answer(e.what());
    }
    // For example, a stereo answer is refused as "2 canal(is) de 16 bits".
    if (wav.format.channels != 1 || wav.format.sample_width != 2) {
        throw invalid_answer("áudio WAV com " + std::to_string(wav.format.channels) +
                             " canal(is) de " + std::to_string(wav.format.sample_width * 8) +
                             " bits; esperado mono de 16 bits");
    }
    // Every piece goes into one file written at the requested rate, so a piece at another rate
    // would play at the wrong speed.
    if (wav.format.sample_rate != sample_rate) {
        throw invalid_answer("áudio WAV a " + std::to_string(wav.format.sample_rate) +
                             " Hz; pedido a " + std::to_string(sample_rate) + " Hz");
    }
    // Only the data chunk's bytes are appended, so the pieces join without their headers in
    // between.
    samples.insert(samples.end(), wav.data, wav.data + wav.data_size);
}

class Handler : public CommandHandler {
  public:
    explicit Handler(GoogleSettings settings) : _settings(std::move(settings)) {}

    bool start(UiEventQueue& /*events*/) override {
        _network = std::make_unique<QNetworkAccessManager>();
        return true;
    }

    void stop() override { _network.reset(); }

    void handle(const WorkerCommand& command, UiEventQueue& events) override {
        // The key is read before the command is dispatched so that the catch below can mask it
        // whatever failed; the two commands refuse an empty key themselves.
        const std::string key = trim(payload_text(command.payload, "api_key"));
        try {
            if (command.cmd == "voices") {
                _voices(key, events);
            } else if (command.cmd == "synthesize") {
                _synthesize(key, command.payload, events);
            } else {
                events.put(unknown_command_event(command.cmd));
            }
        } catch (const std::exception& e) {
            // An error answer could quote the request; the key stays out of every text.
            throw std::runtime_error(mask_key(e.what(), key));
        }
    }

  private:
    void _voices(const std::string& key, UiEventQueue& events) {
        // A missing key is reported as an event rather than thrown.
        if (key.empty()) {
            UiEvent event;
            event.type = "google_error";
            event.error = kMissingKey;
            events.put(std::move(event));
            return;
        }
        UiEvent event;
        event.type = "google_voices";
        event.voices = voices_of(_fetch_json(_url("/v1/voices", key), key));
        events.put(std::move(event));
    }

    void _synthesize(const std::string& key, const Payload& payload, UiEventQueue& events) {
        const std::string text = trim(payload_text(payload, "text"));
        const std::string voice_name = trim(payload_text(payload, "voice_name"));
        const std::string language_code = trim(payload_text(payload, "language_code"));
        // A sample rate that is missing, or given as 0, becomes 24000 Hz; any other value is sent
        // to the service as given.
        long long sample_rate = payload_whole_number(payload, "sample_rate").value_or(0);
        if (sample_rate == 0)
            sample_rate = 24000;
        const std::string temp_path = payload_text(payload, "temp_path");
        const std::optional<std::string> request_id = payload_request_id(payload);
        // The purpose only chooses the final event type: "preview" gives google_preview, and
        // anything else gives saved.
        std::string purpose = payload_text(payload, "purpose");
        if (purpose.empty())
            purpose = "save";

        // The checks run in this order and only the first failure is reported; for example, an
        // empty key together with an empty text reports the missing key.
        const char* refusal = key.empty()    ? kMissingKey
                              : text.empty() ? "Texto vazio"
                              : voice_name.empty() || language_code.empty()
                                  ? "Selecione idioma e voz"
                              : temp_path.empty() ? "Caminho temporário inválido"
                                                  : nullptr;
        if (refusal) {
            events.put(error_event(request_id, refusal));
            return;
        }

        // The whole text, piece after piece at the same rate, becomes one file; any failure
        // is the request's, and nothing is written.
        std::vector<std::uint8_t> samples;
        // The text is split into pieces bounded by max_text_bytes, after invalid UTF-8 is
        // replaced, and each piece becomes its own request.
        for (const std::string& piece :
             split_text(utf8_replace_invalid(text), max_text_bytes, EntityRule::none)) {
            const QJsonObject answer = _post_json(
                _url("/v1/text:synthesize", key),
                google_synthesis_body(piece, language_code, voice_name, sample_rate), key);
            const std::string audio_text = text_of(answer.value("audioContent"));
            // An answer without a text audioContent ends the request with an error event, while
            // the other failures in this loop throw.
            if (audio_text.empty()) {
                events.put(error_event(request_id, kInvalidAnswer));
                return;
            }
            std::vector<std::uint8_t> audio;
            try {
                // A Base64 failure keeps its text, under the invalid-answer prefix.
                audio = decode_base64_lenient(audio_text);
            } catch (const Base64Error& e) {
                throw invalid_answer(e.what());
            }
            append_samples(audio, sample_rate, samples);
        }
        // Reached only after every piece has succeeded, so a failed request leaves no file behind.
        create_parent_folders(temp_path);
        // Mono with two bytes per sample, the only shape append_samples lets through.
        write_wav(temp_path, WavFormat{1, 2, static_cast<int>(sample_rate)}, samples.data(),
                  samples.size());

        UiEvent event;
        event.type = purpose == "preview" ? "google_preview" : "saved";
        event.request_id = request_id;
        event.ok = true;
        event.temp_path = temp_path;
        events.put(std::move(event));
    }

    QUrl _url(const char* path, const std::string& key) const {
        QUrl url(QString::fromStdString(_settings.host));
        // setPath replaces whatever path the host setting carried; the host supplies only the
        // scheme, host and port.
        url.setPath(QString::fromLatin1(path));
        // Every byte outside the unreserved set is escaped, so "+", "&", "=" and "%" in a
        // key cannot change the query's meaning.
        url.setQuery("key=" + QUrl::toPercentEncoding(QString::fromStdString(key)),
                     QUrl::StrictMode);
        return url;
    }

    QJsonObject _fetch_json(const QUrl& url, const std::string& key) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        // The voice list uses the voices timeout and the text body limit; synthesis below uses its
        // own timeout and the audio body limit.
        return parse_answer(
            _exchange(request, "GET", {}, _settings.voices_timeout_ms, max_text_body_bytes, key));
    }

    QJsonObject _post_json(const QUrl& url, const std::string& body, const std::string& key) {
        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        return parse_answer(_exchange(request, "POST", QByteArray::fromStdString(body),
                                      _settings.synthesis_timeout_ms, max_audio_body_bytes, key));
    }

    // The body of a successful answer; every other outcome as the failure text the window
    // shows.
    QByteArray _exchange(const QNetworkRequest& request, const QByteArray& method,
                         const QByteArray& body, int timeout_ms, qint64 max_body_bytes,
                         const std::string& key) {
        HttpResponse response;
        try {
            response = http_exchange(*_network, request, method, body, timeout_ms, max_body_bytes);
        } catch (const HttpTransportError& e) {
            // Each transport failure kind gets its own text: too_large counts as an invalid
            // answer, and any other failure is rethrown unchanged.
            switch (e.kind()) {
                case HttpTransportError::Kind::unreachable:
                    throw std::runtime_error(std::string("Falha de rede: ") + e.what());
                case HttpTransportError::Kind::timed_out:
                    throw std::runtime_error("Tempo esgotado aguardando o Google TTS");
                case HttpTransportError::Kind::too_large:
                    throw invalid_answer(e.what());
                case HttpTransportError::Kind::other:
                    throw;
            }
        }
        // For example, a 403 with an empty reason gives "HTTP 403" once trimmed, followed by " - "
        // and up to 300 characters of the masked body.
        if (response.status < 200 || response.status > 299) {
            std::string text =
                trim("HTTP " + std::to_string(response.status) + " " + response.reason);
            const std::string decoded =
                utf8_replace_invalid(std::string_view(response.body.data(), response.body.size()));
            // Masked before it is cut, so that no part of the key survives the cut.
            if (!decoded.empty())
                text += " - " + first_characters(mask_key(decoded, key), max_shown_body_characters);
            throw std::runtime_error(text);
        }
        return response.body;
    }

    // Holds the host, the two timeouts and any other settings given at construction.
    GoogleSettings _settings;
    // Null before start() and after stop().
    std::unique_ptr<QNetworkAccessManager> _network;
};

}  // namespace

// The Handler, holding the settings, is handed to the Worker base, which calls it for each
// command.
GoogleTTSWorker::GoogleTTSWorker(std::shared_ptr<UiEventQueue> ui_events, GoogleSettings settings)
    : Worker(std::move(ui_events), std::make_unique<Handler>(std::move(settings))) {}

}  // namespace vozelim
