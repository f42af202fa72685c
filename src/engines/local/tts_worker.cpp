/*
 * Runs the local speech engine behind the worker frame. TTSHandler creates the engine through the
 * factory when the worker starts, then answers each command either with the voice list or by
 * decoding the payload as LocalSaveCommand, applying voice, rate and volume, and speaking. Engine
 * voices become VoiceInfo, the name falling back to the id, the gender guessed from the name when
 * missing, and the languages turned into text. A save answers with a SavedEvent holding the
 * samples when memory was asked for and the engine could provide them, and otherwise the path of
 * the file written.
 */
#include "engines/local/tts_worker.h"

#include <stdexcept>
#include <type_traits>

#include "common/text.h"
#include "engines/frame/commands.h"
#include "engines/frame/refusals.h"

namespace vozelim::local {
namespace {

// Invalid UTF-8 is dropped, so an item can come out empty; the list branch of _decode_languages
// filters those out.
std::string item_text(const LanguageItem& item) {
    if (const auto* raw = std::get_if<RawBytes>(&item))
        return utf8_drop_invalid(raw->bytes);
    return std::get<std::string>(item);
}

VoiceInfo voice_info(const EngineVoice& voice) {
    VoiceInfo info;
    info.id = voice.id;
    // A missing or empty name shows the id, and a missing gender is then guessed from that same
    // fallback name.
    info.name = voice.name.value_or("");
    if (info.name.empty())
        info.name = info.id;
    info.gender = voice.gender.value_or("");
    if (info.gender.empty())
        info.gender = _infer_gender(info.name);
    info.languages = _decode_languages(voice.languages);
    return info;
}

class TTSHandler : public engines::CommandHandler {
  public:
    explicit TTSHandler(SpeechEngineFactory factory) : _factory(std::move(factory)) {}

    bool start(engines::UiEventSink& /*events*/) override {
        // A factory that returns null counts as a failed start, just like one that throws.
        _engine = _factory();
        if (!_engine)
            throw std::runtime_error("");
        return true;
    }

    void handle(const frame::WorkerCommand& command, engines::UiEventSink& events) override {
        if (command.cmd == frame::VoicesCommand::kName) {
            events.put(_voices());
            return;
        }
        // The engine's properties ride on every other command, not only on "save".
        const auto save = frame::decode<local::LocalSaveCommand>(command.payload);
        // Properties are applied before the command name is checked, so even an unknown command
        // changes voice, rate or volume before it is refused.
        _apply_properties(save);
        if (command.cmd == local::LocalSaveCommand::kName) {
            events.put(_save(save));
        } else {
            events.put(frame::unknown_command_event(command.cmd));
        }
    }

  private:
    engines::UiEvent _voices() {
        std::vector<VoiceInfo> voices;
        // An engine with no list gives an empty voices event rather than an error.
        for (const EngineVoice& voice : _engine->list_voices().value_or(std::vector<EngineVoice>{}))
            voices.push_back(voice_info(voice));
        return local::LocalVoicesEvent{std::move(voices)};
    }

    void _apply_properties(const local::LocalSaveCommand& command) {
        // Choosing a voice costs eSpeak NG about a fifth of a short phrase's synthesis, and
        // the engine keeps the one chosen: a request for that voice again chooses nothing.
        if (!command.voice_id.empty() && command.voice_id != _voice) {
            // Cleared first so that if set_voice throws, the next request for the same voice tries
            // again instead of being skipped.
            _voice.clear();
            _engine->set_voice(command.voice_id);
            _voice = command.voice_id;
        }
        // Rate and volume are not cached: they are set on every command that carries them.
        if (command.rate)
            _engine->set_rate(*command.rate);
        if (command.volume)
            _engine->set_volume(*command.volume);
    }

    engines::UiEvent _save(const local::LocalSaveCommand& command) {
        // Whitespace-only text counts as empty, and empty text is checked first, so with both text
        // and path empty the refusal is kEmptyText.
        const std::string text = trim(command.text);
        const std::string& temp_path = command.temp_path;
        const char* refusal = text.empty()        ? frame::kEmptyText
                              : temp_path.empty() ? frame::kInvalidTempPath
                                                  : nullptr;
        if (refusal) {
            frame::SavedEvent refused;
            refused.request_id = command.request_id;
            refused.error = refusal;
            return refused;
        }
        std::optional<SpokenAudio> audio;
        // Without audio_in_memory, or when the engine returns nothing (the default, or a long
        // text), the speech goes to the file.
        if (command.audio_in_memory)
            audio = _engine->synthesize(text);
        if (!audio)
            _engine->synthesize_to_file(text, temp_path);
        return frame::saved_event(command.request_id, temp_path, std::move(audio));
    }

    SpeechEngineFactory _factory;
    std::unique_ptr<SpeechEngine> _engine;
    // The voice last chosen on the engine; empty when none has been or the last choice failed.
    std::string _voice;
};

}  // namespace

TTSWorker::TTSWorker(std::shared_ptr<engines::UiEventSink> ui_events, SpeechEngineFactory factory)
    : engines::Worker(std::move(ui_events), std::make_unique<TTSHandler>(std::move(factory))) {}

// Examples: no value or "" gives no language; "pt-BR" gives one; raw bytes that are all invalid
// give one empty text; a list of "pt-BR" and "" gives just "pt-BR".
std::vector<std::string> _decode_languages(const EngineLanguages& langs) {
    return std::visit(
        [](const auto& value) -> std::vector<std::string> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (value.empty())
                    return {};
                return {value};
            } else if constexpr (std::is_same_v<T, RawBytes>) {
                if (value.bytes.empty())
                    return {};
                return {utf8_drop_invalid(value.bytes)};
            } else {
                std::vector<std::string> texts;
                for (const LanguageItem& item : value) {
                    std::string text = item_text(item);
                    if (!text.empty())
                        texts.push_back(std::move(text));
                }
                return texts;
            }
        },
        langs);
}

// "female" is tested before "male" because every name containing "female" also contains "male":
// "Voz Female" gives Feminina, "Voz Male" gives Masculina, "Maria" gives N/D.
std::string _infer_gender(const std::string& name) {
    const std::string lower = ascii_lower(name);
    const auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
    if (has("female") || has("femin"))
        return "Feminina";
    if (has("male") || has("mascul"))
        return "Masculina";
    return "N/D";
}

}  // namespace vozelim::local
