/*
 * Builds local speech engines that report and record through a shared FakeSpeechScript: each
 * engine call is noted there first, and the script's fail_at step makes that call throw after
 * being noted. The factory hands every new engine the same script, so engines made on a worker
 * thread record into the list the test reads.
 */
#include "support/fake_speech_engine.h"

#include <sstream>
#include <stdexcept>

namespace vozelim::test {
namespace {

class FakeSpeechEngine : public local::SpeechEngine {
  public:
    explicit FakeSpeechEngine(std::shared_ptr<FakeSpeechScript> script)
        : _script(std::move(script)) {
        // Construction counts as the "start" step, so fail_at "start" makes creating an engine
        // through the factory throw.
        _script->record("start", "");
    }

    std::optional<std::vector<local::EngineVoice>> list_voices() override {
        _script->record("voices", "");
        return _script->voices;
    }
    void set_voice(const std::string& id) override { _script->record("voice", id); }
    void set_rate(long long words_per_minute) override {
        _script->record("rate", std::to_string(words_per_minute));
    }
    void set_volume(double volume) override {
        std::ostringstream text;
        text << volume;
        _script->record("volume", text.str());
    }
    void synthesize_to_file(const std::string& text, const std::string& path) override {
        _script->record("synthesize", text + "|" + path);
    }
    std::optional<SpokenAudio> synthesize(const std::string& text) override {
        // Without scripted audio it returns before recording, so neither a memory entry nor a
        // "synthesize" failure happens on this path.
        if (!_script->audio)
            return std::nullopt;
        _script->record("synthesize", text + "|memory");
        return _script->audio;
    }

  private:
    std::shared_ptr<FakeSpeechScript> _script;
};

}  // namespace

std::vector<std::string> FakeSpeechScript::calls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _calls;
}

void FakeSpeechScript::record(const std::string& step, const std::string& detail) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.push_back(detail.empty() ? step : step + ":" + detail);
    }
    // Checked after the lock is released, so the failing call stays in the record and the mutex is
    // not held while throwing.
    if (step == fail_at)
        throw std::runtime_error(failure);
}

local::SpeechEngineFactory fake_speech_engine_factory(std::shared_ptr<FakeSpeechScript> script) {
    return [script] { return std::make_unique<FakeSpeechEngine>(script); };
}

frame::Payload save_payload(std::string request_id, std::string text, std::string temp_path) {
    return {{"request_id", std::move(request_id)},
            {"text", std::move(text)},
            {"temp_path", std::move(temp_path)}};
}

}  // namespace vozelim::test
