#include "cli/cli_run.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <variant>

#include "audio/file_io.h"
#include "audio/wav_convert.h"
#include "cli/batch.h"
#include "cli/batch_pipeline.h"
#include "cli/cli_options.h"
#include "cli/environment.h"
#include "cli/progress.h"
#include "cli/svxlink_data.h"
#include "cli/svxlink_pack.h"
#include "common/text.h"
#include "engines/edge/edge_tts_worker.h"
#include "engines/frame/commands.h"
#include "engines/google/google_tts_worker.h"
#include "engines/local/tts_worker.h"
#include "session/save_targets.h"
#include "session/session.h"

namespace vozelim::cli {
namespace {

// 0 while the run makes nothing that needs cleaning, 1 once it listens for interruptions,
// 2 once an early interruption is ending the process.
std::atomic<int> g_interrupt_state{0};

// A synthesis or file failure: exit status 1, the reason on standard error.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Interrupted {
    int exit_status;
};

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

// The folder and file name of an output path: its folders below `folder` (or in place of
// it when the path is absolute), and its last component, so that the window's naming rules
// (the presets' "{stem}_{key}.wav" above all) apply to the name alone.
std::pair<std::string, std::string> split_output(const std::string& folder,
                                                 const std::string& output) {
    namespace fs = std::filesystem;
    const fs::path path = fs::u8path(trim(output));
    const fs::path parent = path.parent_path();
    if (parent.empty())
        return {folder, path.filename().u8string()};
    return {(fs::u8path(folder) / parent).u8string(), path.filename().u8string()};
}

class CliRun {
  public:
    CliRun(const CliOptions& options, std::shared_ptr<frame::UiEventQueue> events,
           const Console& console)
        : _options(options), _events(std::move(events)), _console(console) {}

    int run();

  private:
    void _say(const std::string& line) const {
        std::fprintf(_console.err, "%s\n", line.c_str());
        std::fflush(_console.err);
    }

    std::string _read_text() const;
    // --pasta made absolute (the working folder when not given), so that every message
    // names a file by its whole path, as the window does.
    std::string _folder() const {
        const QString folder = QString::fromStdString(trim(_options.folder.value_or("")));
        return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(folder)))
            .toStdString();
    }
    void _start();
    std::unique_ptr<frame::CommandSink> _make_worker() const;
    frame::UiEvent _next_event();
    frame::UiEvent _checked(frame::UiEvent event);
    void _pause(std::chrono::milliseconds delay);
    BatchSummary _run_pipeline(std::size_t count, const BatchPipeline::ItemAt& item_at,
                               BatchReport& report);
    void _load_voices();
    void _choose_voice();
    Failure _no_voice(const std::string& code) const;
    SaveOptions _finish() const;
    std::vector<SaveTarget> _targets(const std::string& folder, const std::string& name) const;
    Outcome _await(const std::string& request_id);
    std::string _submit(const std::vector<SaveTarget>& targets);

    int _list_voices();
    int _speak(std::string text);
    int _batch(const std::vector<BatchLine>& lines);
    int _svxlink_pack();
    std::vector<PackClip> _pack_plan() const;

    const CliOptions& _options;
    std::shared_ptr<frame::UiEventQueue> _events;
    Console _console;
    std::optional<PrivateTempFolder> _temp;
    std::unique_ptr<frame::CommandSink> _worker;
    Session _session;
    SynthesisChoices _choices;
};

std::string CliRun::_read_text() const {
    if (_options.text_file)
        return read_file(*_options.text_file);
    if (_options.words.empty() || (_options.words.size() == 1 && _options.words[0] == "-"))
        return read_standard_input();
    return joined(_options.words, " ");
}

std::unique_ptr<frame::CommandSink> CliRun::_make_worker() const {
    switch (_options.provider) {
        case Provider::Google:
            return std::make_unique<google::GoogleTTSWorker>(_events,
                                                             google_settings_from_environment());
        case Provider::Edge:
            return std::make_unique<edge::EdgeTTSWorker>(_events, edge_options_from_environment());
        case Provider::Local:
            break;
    }
    return std::make_unique<local::TTSWorker>(_events);
}

// From here on the run owns temporary files: an interruption is handled by the run itself.
void CliRun::_start() {
    int expected = 0;
    if (!g_interrupt_state.compare_exchange_strong(expected, 1)) {
        // The watcher is ending the process.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    _temp.emplace();
    _worker = _make_worker();
}

frame::UiEvent CliRun::_next_event() {
    return _checked(_events->pop());
}

frame::UiEvent CliRun::_checked(frame::UiEvent event) {
    if (const auto* interrupted = std::get_if<frame::InterruptedEvent>(&event))
        throw Interrupted{interrupted->exit_status};
    if (const auto* fatal = std::get_if<frame::FatalEvent>(&event))
        throw Failure("Falha ao iniciar TTS: " + fatal->error);
    return event;
}

// Nothing is outstanding while a batch waits to send a refused request again: only an
// interruption may come, and it ends the wait.
void CliRun::_pause(std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        if (auto event = _events->pop_for(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                std::chrono::milliseconds(1)))
            _checked(std::move(*event));
    }
}

BatchSummary CliRun::_run_pipeline(std::size_t count, const BatchPipeline::ItemAt& item_at,
                                   BatchReport& report) {
    BatchPipeline pipeline(
        *_worker, _session.requests, [this] { return _next_event(); }, _choices,
        _options.provider == Provider::Local ? BatchPipeline::kLocalRequestsAhead
                                             : BatchPipeline::kDefaultRequestsAhead);
    BatchRetries retries;
    const std::chrono::milliseconds first = retry_delay_from_environment();
    retries.delays = {first, 2 * first, 4 * first};
    retries.pause = [this](std::chrono::milliseconds delay) { _pause(delay); };
    const int total = static_cast<int>(retries.delays.size());
    retries.on_wait = [&report, total](const BatchItem& item, int retry,
                                       std::chrono::milliseconds delay,
                                       const std::string& refusal) {
        report.waiting(item, retry, total, delay, refusal);
    };
    pipeline.set_retries(std::move(retries));
    pipeline.set_timed_event([this](std::chrono::milliseconds within) {
        auto event = _events->pop_for(within);
        return event ? std::optional<frame::UiEvent>(_checked(std::move(*event))) : std::nullopt;
    });
    return pipeline.run(count, item_at,
                        [&](int index, const BatchItem& item, const BatchResult& result) {
                            report.item_done(index, item, result);
                        });
}

void CliRun::_load_voices() {
    frame::send(*_worker, build_voices_command(_options.provider, _choices.api_key));
    for (;;) {
        const frame::UiEvent event = _next_event();
        if (const auto provider = _session.take_voice_list(event)) {
            if (*provider == _options.provider)
                return;
        } else if (const auto* error = std::get_if<frame::ErrorEvent>(&event)) {
            throw Failure(error->error.value_or("Erro"));
        } else if (const auto* google_error = std::get_if<frame::GoogleErrorEvent>(&event)) {
            throw Failure(google_error->error.value_or("Erro"));
        }
    }
}

Failure CliRun::_no_voice(const std::string& code) const {
    return Failure(_session.no_voice_text(_options.provider, code));
}

void CliRun::_choose_voice() {
    _choices.language_code = _options.language;
    if (_options.voice) {
        _choices.voice_id = *_options.voice;
        return;
    }
    _load_voices();
    const std::string code = _options.language_given
                                 ? _options.language
                                 : _session.preferred_language(_options.provider);
    const auto voice = _session.default_voice(_options.provider, code);
    if (!voice)
        throw _no_voice(code);
    _choices.voice_id = voice->id;
    _choices.language_code = code;
    _say("Voz: " + voice->label);
}

SaveOptions CliRun::_finish() const {
    SaveOptions finish;
    finish.method = _options.resampling;
    finish.radio_filter = _options.radio_filter;
    finish.normalize = _options.normalize;
    finish.normalized_peak = normalized_peak(_options);
    finish.edits =
        ClipEdits{_options.trim, _options.leading_silence_ms, _options.trailing_silence_ms};
    return finish;
}

std::vector<SaveTarget> CliRun::_targets(const std::string& folder, const std::string& name) const {
    const SaveOptions finish = _finish();
    if (!_options.preset)
        return {profile_target(folder, name, _profile_by_key(_options.profile_key), finish)};
    if (*_options.preset == "ambos")
        return preset_targets(folder, name, {"echolink", "svxlink"}, finish);
    return preset_targets(folder, name, {*_options.preset}, finish);
}

std::string CliRun::_submit(const std::vector<SaveTarget>& targets) {
    const auto request_id = _session.requests.submit_save(*_worker, _choices, targets);
    if (!request_id)
        throw Failure("Não foi possível criar o arquivo temporário");
    return *request_id;
}

Outcome CliRun::_await(const std::string& request_id) {
    for (;;) {
        const frame::UiEvent event = _next_event();
        auto outcome = _session.requests.complete(event);
        if (!outcome)
            continue;
        if (outcome->matched && frame::event_request_id(event) == request_id)
            return std::move(*outcome);
        // An error that answers no request (an unknown command, say) still ends the run:
        // nothing else would answer.
        if (!outcome->matched && outcome->failed)
            throw Failure(outcome->status.value_or("Erro"));
    }
}

int CliRun::_list_voices() {
    _start();
    _load_voices();
    const std::string code = _options.language_given ? _options.language : std::string();
    const auto voices = _session.voices(_options.provider, code);
    if (voices.empty())
        throw _no_voice(code);
    for (const auto& voice : voices)
        std::fprintf(_console.out, "%s\t%s\t%s\n", voice.id.c_str(), voice.label.c_str(),
                     joined(voice.languages, ",").c_str());
    std::fflush(_console.out);
    return 0;
}

int CliRun::_speak(std::string text) {
    _start();
    _choices.text = std::move(text);
    _choose_voice();
    const auto [folder, name] = split_output(_folder(), _options.output.value_or("tts.wav"));
    const std::string request_id = _submit(_targets(folder, name));
    const Outcome outcome = _await(request_id);
    if (outcome.status)
        _say(*outcome.status);
    return outcome.failed ? 1 : 0;
}

int CliRun::_batch(const std::vector<BatchLine>& lines) {
    _start();
    _choose_voice();
    const std::string root = _folder();
    const auto item_at = [&](std::size_t index) {
        const BatchLine& line = lines[index];
        BatchItem item{line.number, line.path, line.text, {}, line.error};
        std::string reason;
        if (item.refusal)
            return item;
        if (const auto target = contain_batch_path(root, line.path, reason))
            item.targets = _targets(target->folder, target->name);
        else
            item.refusal = reason;
        return item;
    };
    BatchReport report(_console.err, _console.err_is_terminal, static_cast<int>(lines.size()));
    const BatchSummary summary = _run_pipeline(lines.size(), item_at, report);
    report.finish(summary);
    return summary.failed == 0 ? 0 : 1;
}

// Our clips with the operator's texts. Every line of their table that cannot be used is
// named first, and the run refused before anything is spoken: a misspelt clip name would
// otherwise leave our text in the voice unnoticed.
std::vector<PackClip> CliRun::_pack_plan() const {
    std::optional<std::string> table;
    if (_options.pack_texts)
        table = read_file(*_options.pack_texts);
    std::vector<TextProblem> problems;
    std::vector<PackClip> clips =
        plan_svxlink_pack(svxlink_data::clips_tsv.text(), svxlink_data::pt_BR_tsv.text(),
                          table ? std::optional<std::string_view>(*table) : std::nullopt, problems);
    for (const auto& problem : problems)
        _say(*_options.pack_texts + ", linha " + std::to_string(problem.line) + ": " +
             problem.name + ": " + problem.reason);
    if (!problems.empty())
        throw UsageError(std::to_string(problems.size()) +
                         (problems.size() == 1 ? " linha" : " linhas") + " de " +
                         *_options.pack_texts + " sem clipe da voz");
    return clips;
}

int CliRun::_svxlink_pack() {
    namespace fs = std::filesystem;
    const std::vector<PackClip> clips = _pack_plan();
    _start();
    _choose_voice();
    const QString given = QString::fromStdString(trim(*_options.svxlink_pack));
    const fs::path language =
        fs::u8path(QDir::cleanPath(QDir::current().absoluteFilePath(given)).toStdString()) /
        kSvxlinkLanguage;
    const auto file_of = [&](const std::string& clip) {
        return QDir::toNativeSeparators(
                   QString::fromStdString((language / fs::u8path(clip + ".wav")).u8string()))
            .toStdString();
    };
    std::vector<const PackClip*> spoken;
    std::vector<const PackClip*> links;
    for (const auto& clip : clips)
        (clip.link ? links : spoken).push_back(&clip);

    const SaveOptions finish = _finish();
    const int svxlink_rate = _profile_by_key("svxlink").sample_rate;
    const auto item_at = [&](std::size_t index) {
        const PackClip& clip = *spoken[index];
        SaveOptions options = finish;
        options.edits.trim = clip.trim;
        options.normalized_peak = peak_for_level(_options.level_dbfs.value_or(kSvxlinkLevel));
        return BatchItem{static_cast<int>(index) + 1,
                         clip.name + ".wav",
                         clip.text,
                         {SaveTarget{file_of(clip.name), svxlink_rate, options}},
                         std::nullopt};
    };
    const int total = static_cast<int>(spoken.size() + links.size());
    BatchReport report(_console.err, _console.err_is_terminal, total);
    BatchSummary summary = _run_pipeline(spoken.size(), item_at, report);

    // The links once the clips they lead to are there (a copy needs its file).
    summary.total = total;
    int index = static_cast<int>(spoken.size());
    for (const PackClip* link : links) {
        const std::string final_path = file_of(*final_link_target(clips, *link));
        BatchResult result;
        if (!fs::exists(fs::u8path(final_path))) {
            result.failed = true;
            result.reason = "link para um clipe que não foi gerado";
        } else if (const auto failure =
                       place_clip_link(file_of(link->name), *link->link + ".wav", final_path)) {
            result.failed = true;
            result.reason = "Não foi possível criar o link: " + *failure;
        } else {
            result.written.push_back(file_of(link->name));
        }
        summary.failed += result.failed ? 1 : 0;
        ++index;
        report.item_done(index, BatchItem{index, link->name + ".wav", {}, {}, std::nullopt},
                         result);
    }
    std::vector<std::string> link_folders;
    for (const PackClip* link : links) {
        const std::string folder = fs::u8path(file_of(link->name)).parent_path().u8string();
        if (std::find(link_folders.begin(), link_folders.end(), folder) == link_folders.end())
            link_folders.push_back(folder);
    }
    for (const auto& folder : link_folders)
        flush_folder(folder);  // the links are made whatever it says
    write_file((language / "events.d" / "locale.tcl").u8string(), svxlink_data::locale_tcl.text());
    report.finish(summary);
    return summary.failed == 0 ? 0 : 1;
}

int CliRun::run() {
    try {
        if (_options.provider == Provider::Google) {
            const auto key = google_api_key(_options.key_file);
            if (!key)
                throw UsageError(
                    "a fonte google precisa da API key: defina VOZELIM_GOOGLE_API_KEY ou use "
                    "--chave-arquivo ARQUIVO");
            _choices.api_key = *key;
        }
        _choices.provider = _options.provider;
        _choices.rate = _options.rate;
        _choices.volume = _options.volume;
        if (_options.list_voices)
            return _list_voices();
        if (_options.svxlink_pack)
            return _svxlink_pack();
        if (_options.batch_file) {
            const auto lines = parse_batch(read_file(*_options.batch_file));
            if (lines.empty())
                throw UsageError("o lote " + *_options.batch_file + " não tem nenhuma linha");
            return _batch(lines);
        }
        std::string text = trim(_read_text());
        if (text.empty())
            throw UsageError("Digite algum texto primeiro.");
        return _speak(std::move(text));
    } catch (const UsageError& e) {
        _say(std::string("vozelim-cli: ") + e.what());
        _say(kUsageHint);
        return 2;
    } catch (const Interrupted& interrupted) {
        _session.requests.discard_all();
        if (_temp)
            _temp->remove();
        _say("Interrompido.");
        return interrupted.exit_status;
    } catch (const std::exception& e) {
        _say(e.what());
        return 1;
    }
}

}  // namespace

void deliver_interrupt(int exit_status, frame::UiEventQueue& events) {
    int expected = 0;
    if (g_interrupt_state.compare_exchange_strong(expected, 2)) {
        std::fflush(nullptr);
        std::_Exit(exit_status);
    }
    events.put(frame::InterruptedEvent{exit_status});
}

int run_cli(const std::vector<std::string>& args, std::shared_ptr<frame::UiEventQueue> events,
            const Console& console) {
    CliOptions options;
    try {
        options = parse_options(args);
    } catch (const UsageError& e) {
        std::fprintf(console.err, "vozelim-cli: %s\n%s\n", e.what(), kUsageHint);
        return 2;
    }
    if (options.help) {
        std::fputs(help_text().c_str(), console.out);
        return 0;
    }
    if (options.version) {
        std::fprintf(console.out, "%s\n", version_text().c_str());
        return 0;
    }
    // Qt's network code on the worker threads needs an application object; it gets a
    // fixed command line, so that none of the user's arguments is read as one of Qt's.
    // It is never destroyed: the workers may still use Qt while the process ends.
    static int qt_argc = 1;
    static char qt_name[] = "vozelim-cli";
    static char* qt_argv[] = {qt_name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(qt_argc, qt_argv);
    return CliRun(options, std::move(events), console).run();
}

}  // namespace vozelim::cli
