#pragma once

#include "engines/local/speech_engine.h"

struct ISpVoice;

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

  private:
    ISpVoice* _voice = nullptr;
};

}  // namespace vozelim::local
