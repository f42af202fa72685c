#pragma once

#include "engines/local/speech_engine.h"

#include <cstdint>
#include <vector>

struct ISpStream;
struct ISpVoice;
struct IStream;

namespace vozelim::local {

// The Windows speech engine (SAPI 5) through COM. It joins the calling thread to COM's
// multithreaded apartment for its lifetime, so it lives and dies on that thread.
class SapiEngine : public SpeechEngine {
  public:
    // Throws std::runtime_error when COM or SAPI cannot start.
    SapiEngine();
    ~SapiEngine() override;
    SapiEngine(const SapiEngine&) = delete;
    SapiEngine& operator=(const SapiEngine&) = delete;

    // Ids are the voice tokens' ids; languages are tags such as "pt-BR".
    std::optional<std::vector<EngineVoice>> list_voices() override;
    void set_voice(const std::string& id) override;
    // SAPI's rate 0 is about 180 words per minute and each step of its -10..10 scale is a
    // tenth of a threefold change, so the rate maps as 10 * log3(wpm / 180), clamped.
    void set_rate(long long words_per_minute) override;
    // Onto SAPI's 0..100.
    void set_volume(double volume) override;
    // 16-bit mono PCM at 22050 Hz.
    void synthesize_to_file(const std::string& text, const std::string& path) override;
    // The same speech into memory, with no file between; nothing for a long text.
    std::optional<SpokenAudio> synthesize(const std::string& text) override;

  private:
    // Speaks into the stream and closes it.
    void _speak_into(ISpStream* stream, const std::string& text);

    ISpVoice* _voice = nullptr;
};

// The 16-bit samples a stream holds from its start, whatever its position; an odd last
// byte is dropped. Throws with COM's description when the stream cannot be read.
std::vector<std::int16_t> samples_of(IStream* stream);

}  // namespace vozelim::local
