/*
 * Runs what every command-line mode shares: start() must come first, since it sets up interrupt
 * handling, checks a local voice, creates the private temporary folder and starts the provider's
 * worker that next_event(), load_voices(), choose_voice() and run_pipeline() all depend on. Every
 * event read goes through _checked(), so a worker that failed to start surfaces as a Failure
 * wherever the run is waiting. A batch is stopped early when a failure would meet every item: an
 * unreachable or refusing service, an unwritable folder, or a voice the online service turns out
 * not to have, which is asked of a separate worker at most once per run.
 */
#include "cli/run_context.h"

#include <QDir>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "cli/interrupt.h"
#include "common/text.h"
#include "engines/frame/commands.h"
#include "session/providers.h"
#include "session/save_targets.h"
#include "session/text_file.h"

namespace vozelim::cli {

namespace fs = std::filesystem;
namespace {

// Every failure to start the engine carries the same Portuguese prefix before the reason.
Failure start_failure(const std::string& reason) {
    return Failure("Falha ao iniciar TTS: " + reason);
}

const char* source_name(Provider provider) {
    return provider_row(provider).source;
}

// A failure every request to the service would meet.
bool lasting(frame::FailureKind failure) {
    // Only these two kinds stop a batch or skip the voice check; any other kind is taken as a
    // failure of the one item.
    return failure == frame::FailureKind::Unreachable ||
           failure == frame::FailureKind::AccessRefused;
}

// A voice the provider does not have is a wrong option value, whichever the provider.
std::string unknown_voice_text(Provider provider, const std::string& voice) {
    return std::string("a fonte ") + source_name(provider) + " não tem a voz " + voice +
           "; veja as vozes com --listar-vozes";
}

}  // namespace

// The separator goes before each item once the output is non-empty: {"a", "b"} with ", " gives "a,
// b", and an empty vector gives "".
std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

std::string windows_1252_warning(const std::string& path) {
    return "vozelim-cli: aviso: " + path + " não está em UTF-8; lido como Windows-1252";
}

void RunContext::say(const std::string& line) const {
    std::fprintf(_console.err, "%s\n", line.c_str());
    std::fflush(_console.err);
}

// The option is trimmed before use, and cleanPath folds "." and ".." parts before the path is
// turned to the platform's separators.
std::string RunContext::folder() const {
    const QString folder = QString::fromStdString(trim(_options.folder.value_or("")));
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(folder)))
        .toStdString();
}

// Each call builds a new worker from the provider's row, sending its events to the given sink, so
// the batch's worker and the voice-check worker never share a queue.
std::unique_ptr<frame::CommandSink> RunContext::_make_worker(
    std::shared_ptr<engines::UiEventSink> events, std::size_t connections) const {
    WorkerSettings settings;
    settings.google = google_settings_from_environment;
    // The temporary folder's path is captured now, so a worker made before start() created the
    // folder would get an empty path.
    settings.edge = [folder = _temp ? _temp->path() : std::string()] {
        edge::EdgeWorkerOptions options = edge_options_from_environment();
        options.temp_folder = folder;
        return options;
    };
    settings.connections = connections;
    return provider_row(_options.provider).make_worker(std::move(events), settings);
}

// Order matters: the local voice is checked before the worker starts its engine, and the request
// tracker gets the temporary folder before any request can be submitted.
void RunContext::start() {
    handle_interrupts_in_run();
    // A row with has_voice can check voices on this machine; the other rows are asked later, by
    // _missing_voice().
    if (provider_row(_options.provider).has_voice && _options.voice)
        _check_voice(*_options.voice);
    _temp.emplace();
    _session.requests.set_temp_folder(_temp->path());
    _worker = _make_worker(_events, static_cast<std::size_t>(_options.connections));
}

// A voice the engine does not have is a wrong option value, found before anything is
// spoken; on this thread, before the worker starts the engine it keeps.
void RunContext::_check_voice(const std::string& voice) const {
    bool known = false;
    try {
        // An exception from the engine's own check is reported as a failure to start, not as a
        // wrong option.
        known = provider_row(_options.provider).has_voice(voice);
    } catch (const std::exception& e) {
        throw start_failure(e.what());
    }
    if (!known)
        throw UsageError(unknown_voice_text(_options.provider, voice));
}

engines::UiEvent RunContext::next_event() {
    return _checked(_events->pop());
}

engines::UiEvent RunContext::_checked(engines::UiEvent event) {
    // Only a fatal event is turned into an exception; every other event is handed back unchanged.
    if (const auto* fatal = std::get_if<frame::FatalEvent>(&event))
        throw start_failure(fatal->error);
    return event;
}

// Nothing is outstanding while a batch waits to send a refused request again: only an
// interruption may come, and it ends the wait.
void RunContext::_pause(std::chrono::milliseconds delay) {
    // Events that arrive during the pause are read and dropped, except that a fatal one still
    // throws through _checked().
    const auto until = std::chrono::steady_clock::now() + delay;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        // duration_cast truncates, so without the extra millisecond a remainder under 1 ms would
        // give a zero wait and spin the loop until the deadline.
        if (auto event = _events->pop_for(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                std::chrono::milliseconds(1)))
            _checked(std::move(*event));
    }
}

BatchSummary RunContext::run_pipeline(std::size_t count, const BatchPipeline::ItemAt& item_at,
                                      BatchReport& report, std::function<void()> on_group,
                                      OnItem on_item, std::function<void()> before_group) {
    const ProviderRow& row = provider_row(_options.provider);
    // The row's own number of requests kept ahead wins when positive; otherwise it is the
    // --conexões count.
    BatchPipeline pipeline(
        *_worker, _session.requests, [this] { return next_event(); }, _choices,
        row.batch_requests_ahead > 0 ? row.batch_requests_ahead
                                     : static_cast<std::size_t>(_options.connections));
    BatchRetries retries;
    const std::chrono::milliseconds first = retry_delay_from_environment();
    // Three retries, each twice as long as the last: a first delay of 1000 ms gives 1000, 2000 and
    // 4000 ms.
    retries.delays = {first, 2 * first, 4 * first};
    if (!exact_retry_delays())
        retries.jitter = [](std::chrono::milliseconds delay) {
            return std::chrono::milliseconds(
                static_cast<long long>(static_cast<double>(delay.count()) *
                                       (0.5 + QRandomGenerator::global()->generateDouble())));
        };
    retries.pause = [this](std::chrono::milliseconds delay) { _pause(delay); };
    // The count of retries, shown in the waiting line as "de 3 tentativas".
    const int total = static_cast<int>(retries.delays.size());
    retries.on_wait = [&report, total](const BatchItem& item, int retry,
                                       std::chrono::milliseconds delay,
                                       const std::string& refusal) {
        report.waiting(item, retry, total, delay, refusal);
    };
    pipeline.set_retries(std::move(retries));
    // Used by the pipeline to wait a bounded time; a timeout yields nullopt, while a fatal event
    // still throws.
    pipeline.set_timed_event([this](std::chrono::milliseconds within) {
        auto event = _events->pop_for(within);
        return event ? std::optional<engines::UiEvent>(_checked(std::move(*event))) : std::nullopt;
    });
    pipeline.set_retry_failures(row.batch_retries_failures);
    pipeline.set_stop_check([this](const BatchItem& item, const Outcome& outcome) {
        return _lasting_failure(item, outcome);
    });
    pipeline.set_on_group(std::move(on_group));
    pipeline.set_before_group(std::move(before_group));
    try {
        return pipeline.run(count, item_at,
                            [&](int index, const BatchItem& item, const BatchResult& result) {
                                report.item_done(index, item, result);
                                if (on_item)
                                    on_item(item, result);
                            });
    } catch (const RunStopped& stopped) {
        report.end_line();
        if (_voice_unknown)
            throw UsageError(stopped.what());
        throw Failure(stopped.what());
    }
}

std::optional<std::string> RunContext::_lasting_failure(const BatchItem& item,
                                                        const Outcome& outcome) {
    if (lasting(outcome.failure))
        return failure_text(outcome.failure, outcome.status.value_or("Erro"));
    for (const SaveTarget& target : item.targets)
        if (auto words = unwritable_folder(fs::u8path(target.dest_path).parent_path().u8string()))
            return words;
    return _missing_voice();
}

// Asked of a worker and a queue of their own, so that the batch's answers are left alone.
std::optional<std::string> RunContext::_missing_voice() {
    // Voices on this machine were checked before the run.
    if (provider_row(_options.provider).has_voice || _voice_known.exchange(true))
        return std::nullopt;
    // A separate queue and a single-connection worker, so the voice list is not mixed into the
    // batch's answers.
    auto events = std::make_shared<engines::UiEventQueue>();
    const auto worker = _make_worker(events, 1);
    frame::send(*worker, build_voices_command(_options.provider, _choices.api_key));
    Session catalogue;
    for (;;) {
        // With no answer within a minute the question is dropped and the batch is not stopped.
        const auto event = events->pop_for(std::chrono::minutes(1));
        if (!event)
            return std::nullopt;
        // The voice counts as present only if its id matches an entry of this provider's list
        // exactly.
        if (catalogue.take_voice_list(*event)) {
            worker->submit("quit");
            for (const VoiceEntry& voice : catalogue.voices(_options.provider))
                if (voice.id == _choices.voice_id)
                    return std::nullopt;
            _voice_unknown = true;
            return unknown_voice_text(_options.provider, _choices.voice_id);
        }
        // An error answering the list request stops the batch only if it is a lasting one; any
        // other event is skipped and the wait goes on.
        if (const auto* error = std::get_if<frame::ErrorEvent>(&*event)) {
            worker->submit("quit");
            return lasting(error->failure) ? std::optional<std::string>(failure_text(
                                                 error->failure, error->error.value_or("Erro")))
                                           : std::nullopt;
        }
        if (std::holds_alternative<google::GoogleErrorEvent>(*event)) {
            worker->submit("quit");
            return std::nullopt;
        }
    }
}

void RunContext::check_voice_after(const Outcome& failure) {
    // A lasting failure is the service's problem, not the voice's, so nothing is asked.
    if (lasting(failure.failure))
        return;
    // Only an unknown voice throws here; a lasting failure met while asking is left to the
    // caller's own handling of the failed outcome.
    if (const auto words = _missing_voice(); words && _voice_unknown)
        throw UsageError(*words);
}

std::string RunContext::failure_text(frame::FailureKind kind, const std::string& text) const {
    // Only a refusal of access gets the row's prefix; any other kind gets none.
    const char* const prefix = kind == frame::FailureKind::AccessRefused
                                   ? provider_row(_options.provider).access_refused_prefix
                                   : "";
    return prefix + provider_failure_line(_options.provider, text);
}

std::string RunContext::voice_name() const {
    return std::string(source_name(_options.provider)) + ":" + _choices.voice_id;
}

// The service is asked whether it still has the voice only if a clip fails, as for a voice
// named on the command line.
bool RunContext::take_earlier_default(const std::string& language, const std::string& voice) {
    // Only an online provider's default, taken again when no voice was named and the language is
    // this run's.
    if (_options.voice || provider_row(_options.provider).has_voice ||
        language != _options.language)
        return false;
    const std::string provider = std::string(source_name(_options.provider)) + ":";
    // The voice must start with the source name and a colon and have something after it: with
    // source "edge", "edge:pt-BR-FranciscaNeural" gives "pt-BR-FranciscaNeural", while "edge:"
    // alone is refused.
    if (voice.size() <= provider.size() || voice.compare(0, provider.size(), provider) != 0)
        return false;
    // _voice_known stays false, so a clip that fails still makes the service confirm this voice.
    _choices.voice_id = voice.substr(provider.size());
    _choices.language_code = language;
    say("Voz: " + _choices.voice_id + " (a padrão da vez anterior)");
    return true;
}

void RunContext::load_voices() {
    frame::send(*_worker, build_voices_command(_options.provider, _choices.api_key));
    for (;;) {
        const engines::UiEvent event = next_event();
        // Voice lists for other providers are stored but do not end the wait; only this provider's
        // list returns.
        if (const auto provider = _session.take_voice_list(event)) {
            if (*provider == _options.provider)
                return;
        } else if (const auto* error = std::get_if<frame::ErrorEvent>(&event)) {
            throw Failure(failure_text(error->failure, error->error.value_or("Erro")));
        } else if (const auto* google_error = std::get_if<google::GoogleErrorEvent>(&event)) {
            throw Failure(google_error->error.value_or("Erro"));
        }
    }
}

Failure RunContext::no_voice(const std::string& code) const {
    return Failure(_session.no_voice_text(_options.provider, code));
}

void RunContext::choose_voice() {
    _choices.language_code = _options.language;
    // A voice named on the command line is used without loading the list.
    if (_options.voice) {
        _choices.voice_id = *_options.voice;
        return;
    }
    load_voices();
    const std::string code = _options.language_given
                                 ? _options.language
                                 : _session.preferred_language(_options.provider);
    const auto voice = _session.default_voice(_options.provider, code);
    if (!voice)
        throw no_voice(code);
    _choices.voice_id = voice->id;
    _choices.language_code = code;
    // The voice came from the service's own list, so _missing_voice() never needs to ask about it.
    _voice_known = true;
    say("Voz: " + voice->label);
}

std::string RunContext::read_text(const std::string& path) const {
    TextFile file = read_text_file(path);
    if (file.windows_1252)
        say(windows_1252_warning(path));
    return std::move(file.text);
}

void RunContext::prepare_spoken_text() {
    // With --texto-literal, _spoken keeps its default value and the text goes as typed.
    if (_options.literal_text)
        return;
    if (!_options.dictionary_file) {
        _spoken = SpokenText::radio();
        return;
    }
    const std::string& path = *_options.dictionary_file;
    DictionaryFile file = read_dictionary_file(path);
    if (file.windows_1252)
        say(windows_1252_warning(path));
    // Every problem is printed before the error, which gives only their count, "1 linha" or "N
    // linhas".
    for (const auto& problem : file.problems)
        say(problem);
    if (!file.problems.empty())
        throw UsageError("o dicionário " + path + " tem " + std::to_string(file.problems.size()) +
                         (file.problems.size() == 1 ? " linha" : " linhas") + " com erro");
    _spoken = SpokenText::radio(std::move(file.dictionary));
}

std::string RunContext::as_voice_gets(const std::string& spoken) const {
    return provider_row(_options.provider).as_engine_speaks(spoken);
}

SaveOptions RunContext::finish() const {
    SaveOptions finish;
    finish.method = _options.resampling;
    finish.radio_filter = _options.radio_filter;
    finish.normalize = _options.normalize;
    finish.normalized_peak = normalized_peak(_options);
    finish.edits =
        ClipEdits{_options.trim, _options.leading_silence_ms, _options.trailing_silence_ms};
    return finish;
}

std::vector<SaveTarget> RunContext::targets(const std::string& folder,
                                            const std::string& name) const {
    const SaveOptions finish = this->finish();
    // Without a preset there is one file, the profile's; "ambos" makes the files of both the
    // echolink and svxlink presets.
    if (!_options.preset)
        return {profile_target(folder, name, _profile_by_key(_options.profile_key), finish)};
    if (*_options.preset == "ambos")
        return preset_targets(folder, name, {"echolink", "svxlink"}, finish);
    return preset_targets(folder, name, {*_options.preset}, finish);
}

void RunContext::clean_up() {
    // Outstanding requests are dropped before the folder their temporary files live in is removed;
    // with no start() there is no folder to remove.
    _session.requests.discard_all();
    if (_temp)
        _temp->remove();
}

}  // namespace vozelim::cli
