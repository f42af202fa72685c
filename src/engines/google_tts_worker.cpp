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
    const std::string text = utf8_replace_invalid(std::string_view(body.data(), body.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError) {
        throw invalid_answer("JSON ilegível (" + error.errorString().toStdString() +
                             " na posição " + std::to_string(error.offset) + ")");
    }
    return document.object();
}

std::vector<GoogleVoiceInfo> voices_of(const QJsonObject& answer) {
    std::vector<GoogleVoiceInfo> voices;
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
        if (!voice.name.empty() && !voice.language_codes.empty()) {
            voices.push_back(std::move(voice));
        }
    }
    return voices;
}

// Google sends LINEAR16 as a whole WAV file; its header must not end up as sound. Its own
// rate is kept, as that is what its samples are.
void write_audio(const std::string& path, const std::vector<std::uint8_t>& audio, int sample_rate) {
    WavFormat format{1, 2, sample_rate};
    const std::uint8_t* samples = audio.data();
    std::size_t size = audio.size();
    if (looks_like_wav(audio.data(), audio.size())) {
        WavView wav;
        try {
            wav = parse_wav(audio.data(), audio.size());
        } catch (const WavError& e) {
            throw invalid_answer(e.what());
        }
        if (wav.format.channels != 1 || wav.format.sample_width != 2) {
            throw invalid_answer("áudio WAV com " + std::to_string(wav.format.channels) +
                                 " canal(is) de " + std::to_string(wav.format.sample_width * 8) +
                                 " bits; esperado mono de 16 bits");
        }
        format = wav.format;
        samples = wav.data;
        size = wav.data_size;
    }
    create_parent_folders(path);
    write_wav(path, format, samples, size);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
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
            const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(key));
            throw std::runtime_error(
                replace_all(replace_all(e.what(), key, "***"), encoded.toStdString(), "***"));
        }
    }

  private:
    void _voices(const std::string& key, UiEventQueue& events) {
        if (key.empty()) {
            UiEvent event;
            event.type = "google_error";
            event.error = kMissingKey;
            events.put(std::move(event));
            return;
        }
        UiEvent event;
        event.type = "google_voices";
        event.voices = voices_of(_fetch_json(_url("/v1/voices", key)));
        events.put(std::move(event));
    }

    void _synthesize(const std::string& key, const Payload& payload, UiEventQueue& events) {
        const std::string text = trim(payload_text(payload, "text"));
        const std::string voice_name = trim(payload_text(payload, "voice_name"));
        const std::string language_code = trim(payload_text(payload, "language_code"));
        long long sample_rate = payload_whole_number(payload, "sample_rate").value_or(0);
        if (sample_rate == 0)
            sample_rate = 24000;
        const std::string temp_path = payload_text(payload, "temp_path");
        const std::optional<std::string> request_id = payload_request_id(payload);
        std::string purpose = payload_text(payload, "purpose");
        if (purpose.empty())
            purpose = "save";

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

        const QJsonObject answer =
            _post_json(_url("/v1/text:synthesize", key),
                       google_synthesis_body(text, language_code, voice_name, sample_rate));
        const std::string audio_text = text_of(answer.value("audioContent"));
        if (audio_text.empty()) {
            events.put(error_event(request_id, kInvalidAnswer));
            return;
        }
        std::vector<std::uint8_t> audio;
        try {
            audio = decode_base64_lenient(audio_text);
        } catch (const Base64Error& e) {
            throw invalid_answer(e.what());
        }
        write_audio(temp_path, audio, static_cast<int>(sample_rate));

        UiEvent event;
        event.type = purpose == "preview" ? "google_preview" : "saved";
        event.request_id = request_id;
        event.ok = true;
        event.temp_path = temp_path;
        events.put(std::move(event));
    }

    QUrl _url(const char* path, const std::string& key) const {
        QUrl url(QString::fromStdString(_settings.host));
        url.setPath(QString::fromLatin1(path));
        // Every byte outside the unreserved set is escaped, so "+", "&", "=" and "%" in a
        // key cannot change the query's meaning.
        url.setQuery("key=" + QUrl::toPercentEncoding(QString::fromStdString(key)),
                     QUrl::StrictMode);
        return url;
    }

    QJsonObject _fetch_json(const QUrl& url) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        return parse_answer(_exchange(request, "GET", {}, _settings.voices_timeout_ms));
    }

    QJsonObject _post_json(const QUrl& url, const std::string& body) {
        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        return parse_answer(_exchange(request, "POST", QByteArray::fromStdString(body),
                                      _settings.synthesis_timeout_ms));
    }

    // The body of a successful answer; every other outcome as the failure text the window
    // shows.
    QByteArray _exchange(const QNetworkRequest& request, const QByteArray& method,
                         const QByteArray& body, int timeout_ms) {
        HttpResponse response;
        try {
            response = http_exchange(*_network, request, method, body, timeout_ms);
        } catch (const HttpTransportError& e) {
            switch (e.kind()) {
                case HttpTransportError::Kind::unreachable:
                    throw std::runtime_error(std::string("Falha de rede: ") + e.what());
                case HttpTransportError::Kind::timed_out:
                    throw std::runtime_error("Tempo esgotado aguardando o Google TTS");
                case HttpTransportError::Kind::other:
                    throw;
            }
        }
        if (response.status < 200 || response.status > 299) {
            std::string text =
                trim("HTTP " + std::to_string(response.status) + " " + response.reason);
            const std::string decoded =
                utf8_replace_invalid(std::string_view(response.body.data(), response.body.size()));
            if (!decoded.empty())
                text += " - " + decoded;
            throw std::runtime_error(text);
        }
        return response.body;
    }

    GoogleSettings _settings;
    std::unique_ptr<QNetworkAccessManager> _network;
};

}  // namespace

GoogleTTSWorker::GoogleTTSWorker(std::shared_ptr<UiEventQueue> ui_events, GoogleSettings settings)
    : Worker(std::move(ui_events), std::make_unique<Handler>(std::move(settings))) {}

}  // namespace vozelim
