#pragma once

#include <mutex>

#include "engines/local/speech_engine.h"

namespace vozelim::local {

// eSpeak NG through libespeak-ng, synthesising synchronously: into memory for the texts
// whose speech fits there easily, into a file as it speaks for any.
//
// The library keeps one global state per process, so only one engine exists at a time: a
// second one waits in its constructor until the first has been destroyed, then starts from
// the default voice, rate and volume.
class EspeakEngine : public SpeechEngine {
  public:
    // Throws std::runtime_error with eSpeak NG's description when it cannot start.
    EspeakEngine();
    EspeakEngine(const EspeakEngine&) = delete;
    EspeakEngine& operator=(const EspeakEngine&) = delete;

    std::optional<std::vector<EngineVoice>> list_voices() override;
    void set_voice(const std::string& id) override;
    // Clamped to the rates eSpeak NG accepts.
    void set_rate(long long words_per_minute) override;
    // 1.0 is eSpeak NG's normal amplitude.
    void set_volume(double volume) override;
    // 16-bit mono WAV at the engine's sample rate.
    void synthesize_to_file(const std::string& text, const std::string& path) override;
    std::optional<SpokenAudio> synthesize(const std::string& text) override;

  private:
    // Held from construction to destruction: the library's state is this engine's alone.
    std::unique_lock<std::mutex> _exclusive;
    int _sample_rate = 0;
};

}  // namespace vozelim::local
