#pragma once

#include <memory>
#include <string>

#include "engines/ui_event.h"

namespace vozelim::google {

struct GoogleSettings {
    // scheme://host[:port] of the Text-to-Speech REST service.
    std::string host = "https://texttospeech.googleapis.com";
    // Limits on each wait on the connection, not on a call as a whole.
    int voices_timeout_ms = 30000;
    int synthesis_timeout_ms = 60000;
};

// The voices of Google Cloud Text-to-Speech, over its REST API with the user's API key:
// "voices" gives "google_voices", "synthesize" writes a WAV file at `temp_path`. With
// several connections, that many commands are handled at once, each on a thread and a
// connection of its own.
class GoogleTTSWorker : public engines::Worker {
  public:
    explicit GoogleTTSWorker(std::shared_ptr<engines::UiEventSink> ui_events,
                             GoogleSettings settings = {}, std::size_t connections = 1);
};

}  // namespace vozelim::google
