#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/mp3_decoder.h"
#include "engines/edge/edge_client.h"
#include "engines/ui_event.h"

namespace vozelim::edge {

struct EdgeWorkerOptions {
    EdgeClientSettings client;
    // When set, the Edge client counts as unavailable for this reason, whatever the
    // machine offers.
    std::optional<std::string> client_unavailable;
    // Why the MP3 decoder cannot be used, or nothing when it can.
    std::optional<std::string> mp3_decoder_failure = mp3_decoder_load_failure();
    // Where the MP3 files are made; empty for the system's temporary folder.
    std::string temp_folder;
};

// The free online voices of the Edge read-aloud service: "voices" and "synthesize", the
// latter answered with a WAV file decoded from the service's MP3. With several connections,
// that many commands are handled at once, each thread with a client of its own.
class EdgeTTSWorker : public engines::Worker {
  public:
    explicit EdgeTTSWorker(std::shared_ptr<engines::UiEventSink> ui_events,
                           EdgeWorkerOptions options = {}, std::size_t connections = 1);
};

// Decodes the whole MP3 file and writes it to `wav_path` as 16-bit PCM at the MP3's own
// channel count and rate, creating missing folders. Throws with a description; a decoder
// that failed to load is reported as a missing dependency.
void write_mp3_as_wav(
    const std::string& mp3_path, const std::string& wav_path,
    const std::optional<std::string>& decoder_failure = mp3_decoder_load_failure());

}  // namespace vozelim::edge
