#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/spoken_audio.h"

namespace vozelim::local {

// Bytes an engine hands over without saying how they are encoded.
struct RawBytes {
    std::string bytes;

    bool operator==(const RawBytes& o) const { return bytes == o.bytes; }
};

// A voice's languages exactly as the engine reports them: nothing, one text, one raw-bytes
// value, or a list whose items are texts or raw bytes.
using LanguageItem = std::variant<std::string, RawBytes>;
using EngineLanguages =
    std::variant<std::monostate, std::string, RawBytes, std::vector<LanguageItem>>;

// One voice as the engine reports it; any attribute but the id may be missing.
struct EngineVoice {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> gender;
    EngineLanguages languages;
};

// Longer texts are spoken into a file as they go, however the caller asked: their speech
// would take tens of megabytes of memory (a byte of text takes about 100 ms to say).
inline constexpr std::size_t kMaxTextSpokenIntoMemory = 8 * 1024;

// The computer's own speech engine. An instance is created, used and destroyed on one
// thread. Every failure throws an exception derived from std::exception whose what() is the
// engine's description (UTF-8). Texts and paths are UTF-8.
class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;
    // The installed voices in the engine's order; nothing when the engine has no list.
    virtual std::optional<std::vector<EngineVoice>> list_voices() = 0;
    // Selects the voice with this id for later synthesis.
    virtual void set_voice(const std::string& id) = 0;
    virtual void set_rate(long long words_per_minute) = 0;
    // 0.0 (silent) to 1.0 (the engine's normal loudness).
    virtual void set_volume(double volume) = 0;
    // Writes the spoken text as a PCM WAV file at `path`, replacing any file there, and
    // returns once the file is complete.
    virtual void synthesize_to_file(const std::string& text, const std::string& path) = 0;
    // The spoken text in memory, for engines that can hand it over so; nothing (the default)
    // from those that write files only, and for a text too long to be held in memory (its
    // speech then goes to a file).
    virtual std::optional<SpokenAudio> synthesize(const std::string& /*text*/) {
        return std::nullopt;
    }
};

// Starts an engine, or throws with the reason it cannot start.
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

// Starts the platform's engine: SAPI 5 on Windows, eSpeak NG elsewhere.
std::unique_ptr<SpeechEngine> make_speech_engine();

// What the platform's engine is given when it speaks `text`: eSpeak NG's respelling of the
// words its Brazilian voice says wrongly; SAPI 5 takes the text as it is.
std::string text_as_engine_speaks(std::string_view text);

}  // namespace vozelim::local
