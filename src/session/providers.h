#pragma once

#include <cstddef>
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

// The texts of a provider whose voice list and requests need an API key, for when none is
// given.
struct ApiKeyTexts {
    // The window's status on switching to the provider.
    const char* switch_prompt;
    // The window's warning on asking for the voice list.
    const char* list_warning;
    // The command line's usage error.
    const char* usage_error;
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
    // Status while its voice list is asked for; and on switching to it in the window, even
    // when the list is not asked for again (null: the status stays).
    const char* voices_loading;
    const char* switch_status;
    // Whether the window asks for its voice list on every switch to it, or only while it
    // has none.
    bool relists_on_switch;
    // Its texts about the API key; null when it needs none.
    const ApiKeyTexts* api_key;
    // Requests a batch keeps with the worker; 0 for one per connection, each answered by the
    // time the next is due.
    std::size_t batch_requests_ahead;
    // Whether a batch sends again a request that failed for a reason that may pass.
    bool batch_retries_failures;
    // Its name on the command line (--fonte).
    const char* source;
    // Its failure text as a line of the command line tells it, line breaks aside: a
    // service's error answer by its message; the text as it is where its words are its own.
    std::string (*failure_summary)(const std::string& text);
    // What the command line puts before a failure that refuses access: empty where the
    // failure's own words say what was refused.
    const char* access_refused_prefix;
    // The text as its engine will speak it (what --mostrar-texto shows): the engine's own
    // respelling, or the text as it is.
    std::string (*as_engine_speaks)(const std::string& text);
    // Whether a voice is one it has, asked of an engine on this machine at once (throws when
    // the engine cannot start); null where the voices are a service's, known only by asking
    // it.
    bool (*has_voice)(const std::string& voice);
};

const ProviderRow& provider_row(Provider provider);

}  // namespace vozelim
