/*
 * Runs Google Cloud Text-to-Speech commands for the UI. Each Handler owns a network manager from
 * start to stop and dispatches "voices" and "synthesize" commands. Synthesis splits the text into
 * pieces, posts one request per piece, decodes each base64 WAV answer and gathers all the samples,
 * and only then writes a single WAV file and announces it. Every request goes through _exchange,
 * which turns transport errors and HTTP failures into the worker's failure kinds, and handle masks
 * the key out of every message that leaves it.
 */
#include "engines/google/google_tts_worker.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <stdexcept>
#include <vector>

#include "audio/wav_io.h"
#include "common/text.h"
#include "engines/frame/commands.h"
#include "engines/frame/refusals.h"
#include "engines/google/base64.h"
#include "engines/google/google_answer.h"
#include "engines/google/google_request.h"
#include "engines/google/key_mask.h"
#include "net/http_client.h"
#include "net/service_busy.h"

namespace vozelim::google {
namespace {

const char kMissingKey[] = "Informe a API key do Google Cloud TTS";
// The service refuses a text longer than this many bytes (of the text itself, not of its
// JSON form); a longer one is asked for in pieces.
constexpr std::size_t kMaxTextBytes = 5000;

// How much of a failed answer's body the status line shows.
constexpr std::size_t kMaxShownBodyCharacters = 300;

// The first `limit` characters of UTF-8 text, with "…" when there were more.
std::string first_characters(const std::string& text, std::size_t limit) {
    // Counts characters by skipping the continuation bytes after each lead byte: "çaxyz" with
    // limit 3 gives "çax…", while a text of exactly limit characters comes back without the
    // ellipsis.
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size(); ++count) {
        if (count == limit)
            return text.substr(0, at) + "…";
        ++at;
        while (at < text.size() && is_utf8_continuation(text[at]))
            ++at;
    }
    return text;
}

class Handler : public engines::CommandHandler {
  public:
    explicit Handler(GoogleSettings settings) : _settings(std::move(settings)) {}

    // _network is null before start and after stop, and _exchange dereferences it, so commands
    // must only be handled in between.
    bool start(engines::UiEventSink& /*events*/) override {
        _network = std::make_unique<QNetworkAccessManager>();
        return true;
    }

    void stop() override { _network.reset(); }

    void handle(const frame::WorkerCommand& command, engines::UiEventSink& events) override {
        // key is set before each request so that the catch blocks can mask it; a payload that
        // fails to decode leaves it empty, and then the message goes out unmasked.
        std::string key;
        try {
            if (command.cmd == frame::VoicesCommand::kName) {
                key =
                    trim(frame::decode<frame::VoicesCommand>(command.payload).api_key.value_or(""));
                _voices(key, events);
            } else if (command.cmd == google::GoogleSynthesizeCommand::kName) {
                const auto synthesis =
                    frame::decode<google::GoogleSynthesizeCommand>(command.payload);
                key = trim(synthesis.api_key);
                _synthesize(key, synthesis, events);
            } else {
                events.put(frame::unknown_command_event(command.cmd));
            }
        } catch (const frame::KindedFailure& e) {
            // The failure kind survives the masking; any other exception becomes a plain
            // runtime_error with the masked text.
            throw frame::KindedFailure(mask_key(e.what(), key), e.kind());
        } catch (const std::exception& e) {
            // An error answer could quote the request; the key stays out of every text.
            throw std::runtime_error(mask_key(e.what(), key));
        }
    }

  private:
    void _voices(const std::string& key, engines::UiEventSink& events) {
        // No request is made without a key; the refusal is sent as an event and no exception is
        // thrown.
        if (key.empty()) {
            events.put(google::GoogleErrorEvent{kMissingKey});
            return;
        }
        events.put(
            google::GoogleVoicesEvent{google_voices(_fetch_json(_url("/v1/voices", key), key))});
    }

    void _synthesize(const std::string& key, const google::GoogleSynthesizeCommand& command,
                     engines::UiEventSink& events) {
        const std::string text = trim(command.text);
        const std::string voice_name = trim(command.voice_name);
        const std::string language_code = trim(command.language_code);
        // An absent or zero rate means 24000 Hz, and an empty purpose means save.
        long long sample_rate = command.sample_rate.value_or(0);
        if (sample_rate == 0)
            sample_rate = 24000;
        const std::string& temp_path = command.temp_path;
        const std::optional<std::string>& request_id = command.request_id;
        std::string purpose = command.purpose;
        if (purpose.empty())
            purpose = "save";

        // The checks run in this order and only the first failure is reported, as an error event
        // and not as an exception.
        const char* refusal = key.empty()    ? kMissingKey
                              : text.empty() ? frame::kEmptyText
                              : voice_name.empty() || language_code.empty()
                                  ? "Selecione idioma e voz"
                              : temp_path.empty() ? frame::kInvalidTempPath
                                                  : nullptr;
        if (refusal) {
            events.put(frame::error_event(request_id, refusal));
            return;
        }

        // The whole text, piece after piece at the same rate, becomes one file; any failure
        // is the request's, and nothing is written.
        std::vector<std::uint8_t> samples;
        // The text is repaired to valid UTF-8 before split_text cuts it at kMaxTextBytes, and each
        // piece is a separate request, so a 12000-byte text needs at least three.
        for (const std::string& piece :
             split_text(utf8_replace_invalid(text), kMaxTextBytes, EntityRule::None)) {
            const QJsonObject answer = _post_json(
                _url("/v1/text:synthesize", key),
                google_synthesis_body(piece, language_code, voice_name, sample_rate), key);
            const std::string audio_text = google_text(answer.value("audioContent"));
            // A missing or empty audioContent ends the request with a bare invalid-answer event;
            // samples from earlier pieces are dropped and no file is written.
            if (audio_text.empty()) {
                events.put(frame::error_event(request_id, kInvalidAnswerText));
                return;
            }
            std::vector<std::uint8_t> audio;
            try {
                audio = decode_base64_lenient(audio_text);
            } catch (const Base64Error& e) {
                // Base64 failures are reworded as invalid answers, so they carry the same prefix
                // as the others.
                throw google_invalid_answer(e.what());
            }
            append_google_samples(audio, sample_rate, samples);
        }
        // This point is reached only when every piece succeeded; the format written matches what
        // append_google_samples enforced: mono, two bytes per sample, the requested rate.
        create_parent_folders(temp_path);
        // The request's temporary file: the front end makes the lasting one from it.
        write_wav(temp_path, WavFormat{1, 2, static_cast<int>(sample_rate)}, samples.data(),
                  samples.size(), Durability::Scratch);

        // Any purpose other than "preview" is reported as a save.
        if (purpose == "preview")
            events.put(google::GooglePreviewEvent{request_id, true, temp_path});
        else
            events.put(frame::saved_event(request_id, temp_path));
    }

    // setPath replaces any path given in the host setting, and the key is the only query item; a
    // key "a+b=c" is sent as key=a%2Bb%3Dc.
    QUrl _url(const char* path, const std::string& key) const {
        QUrl url(QString::fromStdString(_settings.host));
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
        // Voice lists use the voices timeout and the text body limit.
        return parse_google_answer(_exchange(request, "GET", {}, _settings.voices_timeout_ms,
                                             net::kMaxTextBodyBytes, key));
    }

    QJsonObject _post_json(const QUrl& url, const std::string& body, const std::string& key) {
        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        // Synthesis answers carry base64 audio, hence the synthesis timeout and the audio body
        // limit.
        return parse_google_answer(_exchange(request, "POST", QByteArray::fromStdString(body),
                                             _settings.synthesis_timeout_ms,
                                             net::kMaxAudioBodyBytes, key));
    }

    // The body of a successful answer; every other outcome as the failure text the window
    // shows.
    QByteArray _exchange(const QNetworkRequest& request, const QByteArray& method,
                         const QByteArray& body, int timeout_ms, qint64 max_body_bytes,
                         const std::string& key) {
        // Transport errors are mapped by kind: unreachable keeps its kind for the caller, a
        // timeout becomes plain text, an oversized body counts as an invalid answer, and anything
        // else is rethrown unchanged.
        net::HttpResponse response;
        try {
            response =
                net::http_exchange(*_network, request, method, body, timeout_ms, max_body_bytes);
        } catch (const net::HttpTransportError& e) {
            switch (e.kind()) {
                case net::HttpTransportError::Kind::Unreachable:
                    throw frame::KindedFailure(std::string("Falha de rede: ") + e.what(),
                                               frame::FailureKind::Unreachable);
                case net::HttpTransportError::Kind::TimedOut:
                    throw std::runtime_error("Tempo esgotado aguardando o Google TTS");
                case net::HttpTransportError::Kind::TooLarge:
                    throw google_invalid_answer(e.what());
                case net::HttpTransportError::Kind::Other:
                    throw;
            }
        }
        if (!net::is_success_status(response.status)) {
            // trim drops the trailing space when the reason phrase is empty, giving "HTTP 500" and
            // not "HTTP 500 ".
            std::string text =
                trim("HTTP " + std::to_string(response.status) + " " + response.reason);
            const std::string decoded =
                utf8_replace_invalid(std::string_view(response.body.data(), response.body.size()));
            // Masked before it is cut, so that no part of the key survives the cut.
            if (!decoded.empty())
                text += kAnswerBodySeparator +
                        first_characters(mask_key(decoded, key), kMaxShownBodyCharacters);
            // The busy check comes first, so a busy status is never reported as refused access;
            // access refusal is matched on the status or on the unmasked body.
            if (net::is_busy_status(response.status))
                throw net::ServiceBusy(text);
            // A key the service does not take, or an address it does not serve, is refused
            // for every request alike.
            if (response.status == 401 || response.status == 403 || response.status == 404 ||
                decoded.find("API_KEY_INVALID") != std::string::npos)
                throw frame::KindedFailure(text, frame::FailureKind::AccessRefused);
            // Any other status is an ordinary failure of this one request.
            throw std::runtime_error(text);
        }
        // The raw body is returned, and parse_google_answer repairs its UTF-8.
        return response.body;
    }

    GoogleSettings _settings;
    std::unique_ptr<QNetworkAccessManager> _network;
};

}  // namespace

GoogleTTSWorker::GoogleTTSWorker(std::shared_ptr<engines::UiEventSink> ui_events,
                                 GoogleSettings settings, std::size_t connections)
    : engines::Worker(std::move(ui_events), handlers_of<Handler>(settings, connections)) {}

}  // namespace vozelim::google
