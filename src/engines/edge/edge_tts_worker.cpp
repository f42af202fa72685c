#include "engines/edge/edge_tts_worker.h"

#include <QDir>
#include <QSslSocket>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "audio/file_io.h"
#include "audio/wav_io.h"
#include "common/system_error.h"
#include "common/text.h"
#include "engines/frame/commands.h"
#include "engines/frame/refusals.h"

namespace vozelim::edge {
namespace {

std::string unavailable_text(const std::string& reason) {
    const std::string detail = trim(reason);
    return detail.empty() ? "Mecanismo Edge indisponível"
                          : "Mecanismo Edge indisponível: " + detail;
}

std::string prosody_or_default(const std::string& prosody) {
    std::string value = trim(prosody);
    return value.empty() ? "+0%" : value;
}

// A new, empty, uniquely named MP3 file in `folder`, or in the system's temporary folder.
std::string create_temporary_mp3(std::string folder) {
    // An unusable TMPDIR gives an empty path, which must not become the root folder.
    if (folder.empty())
        folder = QDir::toNativeSeparators(QDir::tempPath()).toStdString();
    if (folder.empty())
        throw std::runtime_error(
            "Não foi possível criar o arquivo MP3 temporário: pasta temporária indisponível");
    std::error_code error;
    NewFile made = create_unique_file(folder, "vozelim-edge-", ".mp3", true, error);
    if (!made.file)
        throw std::runtime_error("Não foi possível criar o arquivo MP3 temporário: " +
                                 system_error_text(error));
    return made.path;
}

class EdgeHandler : public engines::CommandHandler {
  public:
    explicit EdgeHandler(EdgeWorkerOptions options) : _options(std::move(options)) {}

    bool start(engines::UiEventSink& /*events*/) override {
        if (!_options.client_unavailable && !QSslSocket::supportsSsl())
            _options.client_unavailable = "o suporte a TLS (OpenSSL) não pôde ser carregado";
        // The client's network objects belong to this thread, which runs them on a local
        // event loop for each operation.
        if (!_options.client_unavailable)
            _client = std::make_unique<EdgeClient>(_options.client);
        return true;
    }

    void handle(const frame::WorkerCommand& command, engines::UiEventSink& events) override {
        if (!_client) {
            if (command.cmd == frame::VoicesCommand::kName ||
                command.cmd == edge::EdgeSynthesizeCommand::kName)
                events.put(frame::error_event(frame::payload_request_id(command.payload),
                                              unavailable_text(*_options.client_unavailable)));
            return;
        }
        if (command.cmd == frame::VoicesCommand::kName)
            _voices(events);
        else if (command.cmd == edge::EdgeSynthesizeCommand::kName)
            _synthesize(frame::decode<edge::EdgeSynthesizeCommand>(command.payload), events);
        else
            events.put(frame::unknown_command_event(command.cmd,
                                                    frame::payload_request_id(command.payload)));
    }

    void stop() override { _client.reset(); }

  private:
    void _voices(engines::UiEventSink& events) {
        std::vector<EdgeVoiceInfo> voices;
        for (const EdgeVoiceRecord& record :
             _client->list_voices().value_or(std::vector<EdgeVoiceRecord>{})) {
            EdgeVoiceInfo voice;
            voice.short_name = trim(record.short_name);
            voice.locale = trim(record.locale);
            if (voice.short_name.empty() || voice.locale.empty())
                continue;
            voice.friendly_name = trim(record.friendly_name);
            if (voice.friendly_name.empty())
                voice.friendly_name = voice.short_name;
            voice.gender = trim(record.gender);
            if (voice.gender.empty())
                voice.gender = "N/D";
            voices.push_back(std::move(voice));
        }
        events.put(edge::EdgeVoicesEvent{std::move(voices)});
    }

    void _synthesize(const edge::EdgeSynthesizeCommand& command, engines::UiEventSink& events) {
        const std::optional<std::string>& request_id = command.request_id;
        const std::string text = trim(command.text);
        const std::string voice = trim(command.voice_id);
        const std::string temp_path = trim(command.temp_path);
        const std::string rate = prosody_or_default(command.rate);
        const std::string volume = prosody_or_default(command.volume);
        if (text.empty())
            return events.put(frame::error_event(request_id, frame::kEmptyText));
        if (voice.empty())
            return events.put(frame::error_event(request_id, "Selecione a voz online"));
        if (temp_path.empty())
            return events.put(frame::error_event(request_id, frame::kInvalidTempPath));

        {
            const std::string mp3_path = create_temporary_mp3(_options.temp_folder);
            const ScopedRemoval mp3_removed(mp3_path);
            _client->synthesize_to_file(text, voice, rate, volume, mp3_path);
            write_mp3_as_wav(mp3_path, temp_path, _options.mp3_decoder_failure);
        }
        events.put(frame::saved_event(request_id, temp_path));
    }

    EdgeWorkerOptions _options;
    std::unique_ptr<EdgeClient> _client;
};

}  // namespace

EdgeTTSWorker::EdgeTTSWorker(std::shared_ptr<engines::UiEventSink> ui_events,
                             EdgeWorkerOptions options, std::size_t connections)
    : engines::Worker(std::move(ui_events), handlers_of<EdgeHandler>(options, connections)) {}

void write_mp3_as_wav(const std::string& mp3_path, const std::string& wav_path,
                      const std::optional<std::string>& decoder_failure) {
    if (decoder_failure) {
        const std::string detail = trim(*decoder_failure);
        throw std::runtime_error(detail.empty() ? "Dependência ausente: mpg123"
                                                : "Dependência ausente: mpg123 (" + detail + ")");
    }
    DecodedAudio audio = decode_mp3_file(mp3_path);
    create_parent_folders(wav_path);
    // The request's temporary file: the front end makes the lasting one from it.
    write_wav_pcm16(wav_path, audio.channels, audio.sample_rate, std::move(audio.samples),
                    Durability::Scratch);
}

}  // namespace vozelim::edge
