/*
 * Builds the provider table that the front ends consult, one row per provider in kProviders order.
 * Each row points to plain functions in this file: one makes the worker, one builds the voices
 * command, one builds a synthesis request, and one picks the provider's catalogue in a session.
 * The request builders share one signature and ignore the parameters their engine does not use.
 * provider_row finds a row by provider value.
 */
#include "session/providers.h"

#include <array>

#include "engines/edge/edge_messages.h"
#include "engines/frame/commands.h"
#include "engines/google/google_answer.h"
#include "engines/google/google_messages.h"
#include "engines/local/local_messages.h"
#include "engines/local/speech_engine.h"
#include "engines/local/tts_worker.h"
#include "session/edge_prosody.h"
#include "session/session.h"

namespace vozelim {
namespace {

// The local worker takes no settings: it has no connections or service endpoint.
std::unique_ptr<frame::CommandSink> local_worker(std::shared_ptr<engines::UiEventSink> events,
                                                 const WorkerSettings&) {
    return std::make_unique<local::TTSWorker>(std::move(events));
}

// settings.google() is called here, so the settings are read only when the worker is made;
// connections caps the requests handled at once.
std::unique_ptr<frame::CommandSink> google_worker(std::shared_ptr<engines::UiEventSink> events,
                                                  const WorkerSettings& settings) {
    return std::make_unique<google::GoogleTTSWorker>(std::move(events), settings.google(),
                                                     settings.connections);
}

std::unique_ptr<frame::CommandSink> edge_worker(std::shared_ptr<engines::UiEventSink> events,
                                                const WorkerSettings& settings) {
    return std::make_unique<edge::EdgeTTSWorker>(std::move(events), settings.edge(),
                                                 settings.connections);
}

// Shared by Local and Edge; the typed key is ignored.
frame::WorkerCommand voices_without_key(const std::string&) {
    return frame::to_command(frame::VoicesCommand{});
}

// Google's voice list needs the key, passed on as typed.
frame::WorkerCommand voices_with_key(const std::string& api_key) {
    frame::VoicesCommand command;
    command.api_key = api_key;
    return frame::to_command(command);
}

// Purpose and Google rate are ignored; audio_in_memory is forwarded so a batch can have the speech
// handed over without writing the temporary file.
frame::WorkerCommand local_request(const SynthesisChoices& choices, Purpose,
                                   const std::string& request_id, const std::string& temp_path, int,
                                   bool audio_in_memory) {
    local::LocalSaveCommand command;
    command.request_id = request_id;
    command.text = choices.text;
    command.temp_path = temp_path;
    command.voice_id = choices.voice_id;
    command.rate = choices.rate;
    command.volume = choices.volume;
    command.audio_in_memory = audio_in_memory;
    return frame::to_command(command);
}

// A preview always uses kGooglePreviewRate; a save uses the rate it is given. The voice id is sent
// as Google's voice name.
frame::WorkerCommand google_request(const SynthesisChoices& choices, Purpose purpose,
                                    const std::string& request_id, const std::string& temp_path,
                                    int google_sample_rate, bool) {
    google::GoogleSynthesizeCommand command;
    command.purpose = purpose == Purpose::Preview ? "preview" : "save";
    command.request_id = request_id;
    command.api_key = choices.api_key;
    command.text = choices.text;
    command.voice_name = choices.voice_id;
    command.language_code = choices.language_code;
    command.sample_rate = purpose == Purpose::Preview ? kGooglePreviewRate : google_sample_rate;
    command.temp_path = temp_path;
    return frame::to_command(command);
}

// Rate and volume are converted to Edge's percentage values by the edge_prosody helpers; purpose,
// Google rate and in-memory audio are ignored.
frame::WorkerCommand edge_request(const SynthesisChoices& choices, Purpose,
                                  const std::string& request_id, const std::string& temp_path, int,
                                  bool) {
    edge::EdgeSynthesizeCommand command;
    command.request_id = request_id;
    command.text = choices.text;
    command.voice_id = choices.voice_id;
    command.rate = _edge_percent_from_rate(static_cast<double>(choices.rate));
    command.volume = _edge_percent_from_volume(choices.volume);
    command.temp_path = temp_path;
    return frame::to_command(command);
}

// Used where a provider has no text form of its own: failure summaries for Local and Edge, and the
// spoken text for online providers.
std::string as_it_is(const std::string& text) {
    return text;
}

std::string local_as_engine_speaks(const std::string& text) {
    return local::text_as_engine_speaks(text);
}

// The engine takes identifiers, names and languages by rules of its own: it alone can say.
bool local_has_voice(const std::string& voice) {
    // A fresh engine is made for each check; a set_voice failure thrown as std::exception means
    // the voice is unknown, while a failure to make the engine propagates.
    const std::unique_ptr<local::SpeechEngine> engine = local::make_speech_engine();
    try {
        engine->set_voice(voice);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// These accessors give each row a plain function pointer that picks its own catalogue member of
// the session.
VoiceCatalogue& local_catalogue(Session& session) {
    return session.local_voices;
}
VoiceCatalogue& google_catalogue(Session& session) {
    return session.google_voices;
}
VoiceCatalogue& edge_catalogue(Session& session) {
    return session.edge_voices;
}

// The rows store the address of a label pointer, so each label is a named pointer object here.
constexpr const char* kEdgeLabel = kEdgeProvider;
constexpr const char* kGoogleLabel = kGoogleProvider;
constexpr const char* kGoogleNoVoices = "Nenhuma voz online encontrada";
constexpr const char* kEdgeNoVoices = "Nenhuma voz online grátis encontrada";
constexpr const char* kEdgeLoading = "Carregando vozes online grátis...";

// In field order: the switch prompt, the list warning, and the command line's usage error.
constexpr ApiKeyTexts kGoogleKey = {
    "Cole a API key e clique em Carregar vozes",
    "Cole a API key do Google Cloud TTS para carregar as vozes.",
    "a fonte google precisa da API key: defina VOZELIM_GOOGLE_API_KEY ou use --chave-arquivo "
    "ARQUIVO",
};

// The local engine refuses nothing and speaks a short text in about a millisecond: with
// many texts at hand a batch never waits while a long clip is converted or the machine is
// slowed down.
constexpr std::size_t kLocalRequestsAhead = 32;

// In the order of kProviders.
const std::array<ProviderRow, 3> kRows = {{
    {
        /*provider=*/Provider::Local,
        /*label=*/&kLocalProvider,
        /*make_worker=*/local_worker,
        /*voices_command=*/voices_without_key,
        /*request=*/local_request,
        /*catalogue=*/local_catalogue,
        /*languages=*/Provider::Google,
        /*voices_loaded=*/" vozes carregadas",
        /*no_voices=*/&kLocalProviderTexts.no_voices_status,
        /*preview=*/"Gerando prévia...",
        /*voices_loading=*/"Carregando vozes...",
        /*switch_status=*/nullptr,
        /*relists_on_switch=*/true,
        /*api_key=*/nullptr,
        /*batch_requests_ahead=*/kLocalRequestsAhead,
        /*batch_retries_failures=*/false,
        /*source=*/"local",
        /*failure_summary=*/as_it_is,
        /*access_refused_prefix=*/"",
        /*as_engine_speaks=*/local_as_engine_speaks,
        /*has_voice=*/local_has_voice,
    },
    {
        /*provider=*/Provider::Edge,
        /*label=*/&kEdgeLabel,
        /*make_worker=*/edge_worker,
        /*voices_command=*/voices_without_key,
        /*request=*/edge_request,
        /*catalogue=*/edge_catalogue,
        /*languages=*/Provider::Edge,
        /*voices_loaded=*/" vozes online grátis carregadas",
        /*no_voices=*/&kEdgeNoVoices,
        /*preview=*/"Gerando prévia online grátis...",
        /*voices_loading=*/kEdgeLoading,
        /*switch_status=*/kEdgeLoading,
        /*relists_on_switch=*/false,
        /*api_key=*/nullptr,
        /*batch_requests_ahead=*/0,
        /*batch_retries_failures=*/true,
        /*source=*/"edge",
        /*failure_summary=*/as_it_is,
        /*access_refused_prefix=*/"",
        /*as_engine_speaks=*/as_it_is,
        /*has_voice=*/nullptr,
    },
    {
        /*provider=*/Provider::Google,
        /*label=*/&kGoogleLabel,
        /*make_worker=*/google_worker,
        /*voices_command=*/voices_with_key,
        /*request=*/google_request,
        /*catalogue=*/google_catalogue,
        /*languages=*/Provider::Google,
        /*voices_loaded=*/" vozes online carregadas",
        /*no_voices=*/&kGoogleNoVoices,
        /*preview=*/"Gerando prévia online...",
        /*voices_loading=*/"Carregando vozes online...",
        /*switch_status=*/nullptr,
        /*relists_on_switch=*/false,
        /*api_key=*/&kGoogleKey,
        /*batch_requests_ahead=*/0,
        /*batch_retries_failures=*/true,
        /*source=*/"google",
        /*failure_summary=*/google::google_failure_summary,
        /*access_refused_prefix=*/"Google TTS recusou a chave ou o acesso: ",
        /*as_engine_speaks=*/as_it_is,
        /*has_voice=*/nullptr,
    },
}};

}  // namespace

// A linear search; a value that matches no row gets the first row, the local one.
const ProviderRow& provider_row(Provider provider) {
    for (const auto& row : kRows)
        if (row.provider == provider)
            return row;
    return kRows[0];
}

}  // namespace vozelim
