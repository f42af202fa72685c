#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engines/edge/edge_tts_worker.h"
#include "engines/frame/worker.h"
#include "engines/frame/worker_command.h"
#include "engines/google/google_tts_worker.h"
#include "engines/ui_event.h"
#include "session/provider.h"
#include "session/request_builder.h"

namespace vozelim {

class Session;
class VoiceCatalogue;

// Where the online workers connect: the services themselves unless a front end says
// otherwise (the command line's environment). Each is read only when its worker is made.
struct WorkerSettings {
    std::function<google::GoogleSettings()> google = [] { return google::GoogleSettings{}; };
    std::function<edge::EdgeWorkerOptions()> edge = [] { return edge::EdgeWorkerOptions{}; };
    // Requests an online worker handles at once, each on a connection of its own.
    std::size_t connections = 1;
};

// What the front ends need to know of one provider. A new provider is a folder below
// src/engines and one row of this table.
struct ProviderRow {
    Provider provider;
    // As the window's provider list shows it (kLocalProvider is the platform's).
    const char* const* label;
    std::unique_ptr<frame::CommandSink> (*make_worker)(std::shared_ptr<engines::UiEventSink> events,
                                                       const WorkerSettings& settings);
    // Its "voices" command, given the API key as typed (used by those that need one).
    frame::WorkerCommand (*voices_command)(const std::string& api_key);
    // The command of one preview or save (see build_command).
    frame::WorkerCommand (*request)(const SynthesisChoices& choices, Purpose purpose,
                                    const std::string& request_id, const std::string& temp_path,
                                    int google_sample_rate, bool audio_in_memory);
    // Its catalogue in a session.
    VoiceCatalogue& (*catalogue)(Session& session);
    // The provider whose languages the window's language list shows with it: its own, or
    // Google's for one that has none.
    Provider languages;
    // Status texts: after the voice count, when no voice is listed (the platform's for the
    // local engine), while a preview is made.
    const char* voices_loaded;
    const char* const* no_voices;
    const char* preview;
};

const ProviderRow& provider_row(Provider provider);

}  // namespace vozelim
