#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engines/local/speech_engine.h"
#include "engines/ui_event.h"

namespace vozelim::local {

// The computer's own voices: "voices" lists them, "save" speaks a text into a WAV file.
// The engine is started, used and destroyed on the worker's thread; a failed start is one
// "fatal" event, after which nothing answers.
class TTSWorker : public engines::Worker {
  public:
    explicit TTSWorker(std::shared_ptr<engines::UiEventSink> ui_events,
                       SpeechEngineFactory factory = make_speech_engine);
};

// A voice's languages as texts: raw bytes are read as UTF-8 with invalid sequences dropped.
// Nothing, or an empty value, is no language; the empty items of a list are left out, while
// a single value that decodes to nothing is kept as one empty text.
std::vector<std::string> _decode_languages(const EngineLanguages& langs);

// "Feminina", "Masculina" or "N/D" from keywords in a voice's name.
std::string _infer_gender(const std::string& name);

}  // namespace vozelim::local
