#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engines/frame/worker_command.h"
#include "engines/local/speech_engine.h"
#include "engines/ui_event.h"

namespace vozelim::test {

// What a fake engine reports and records. The engine runs on the worker thread while the
// test reads the calls, hence the lock.
class FakeSpeechScript {
  public:
    // The list that "voices" reports; nothing by default.
    std::optional<std::vector<local::EngineVoice>> voices;
    // A step whose call throws `failure`: "start", "voices", "voice", "rate", "volume" or
    // "synthesize"; empty for none.
    std::string fail_at;
    std::string failure = "falha simulada";
    // The speech that synthesize() hands over in memory; nothing (the default) for an engine
    // that writes files only.
    std::optional<SpokenAudio> audio;

    // Every call so far: "start", "voices", "voice:{id}", "rate:{wpm}", "volume:{v}",
    // "synthesize:{text}|{path}", or "synthesize:{text}|memory" when the speech is handed
    // over in memory.
    std::vector<std::string> calls() const;
    void record(const std::string& step, const std::string& detail);

  private:
    mutable std::mutex _mutex;
    std::vector<std::string> _calls;
};

// A factory whose engines follow `script`.
local::SpeechEngineFactory fake_speech_engine_factory(std::shared_ptr<FakeSpeechScript> script);

// A "save" payload with its request id, text and temporary path.
frame::Payload save_payload(std::string request_id, std::string text, std::string temp_path);

}  // namespace vozelim::test
