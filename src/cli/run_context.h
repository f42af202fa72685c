#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/batch_pipeline.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/environment.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "engines/frame/worker.h"
#include "engines/ui_event.h"
#include "session/session.h"
#include "session/spoken_text.h"

namespace vozelim::cli {

// A synthesis or file failure: exit status 1, the reason on standard error.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string joined(const std::vector<std::string>& items, const char* separator);

// The line said on standard error for a text file that is not UTF-8.
std::string windows_1252_warning(const std::string& path);

// What every mode of the command line shares: the options, the worker and the session it
// answers, and the steps they all take (starting, choosing the voice, waiting for events,
// running a batch of files).
class RunContext {
  public:
    RunContext(const CliOptions& options, std::shared_ptr<CliEvents> events, const Console& console)
        : _options(options), _events(std::move(events)), _console(console) {}

    const CliOptions& options() const { return _options; }
    const Console& console() const { return _console; }
    Session& session() { return _session; }
    frame::CommandSink& worker() { return *_worker; }
    SynthesisChoices& choices() { return _choices; }

    // A line of its own on standard error.
    void say(const std::string& line) const;
    // --pasta made absolute (the working folder when not given), so that every message
    // names a file by its whole path, as the window does.
    std::string folder() const;

    // From here on the run owns temporary files: an interruption is handled by the run
    // itself. Starts the provider's worker.
    void start();
    // The run's own temporary folder, from start() on; it goes when the run ends.
    const std::string& temp_folder() const { return _temp->path(); }
    // The next event, waiting for it. Throws Interrupted or Failure (a worker that failed
    // to start).
    engines::UiEvent next_event();
    // The provider's voices, into the session. Throws Failure when the list cannot be had.
    void load_voices();
    // The voice named on the command line, else the session's default for the language
    // (loading the list, and naming the voice on standard error).
    void choose_voice();
    // With no voice named, an online provider's default that an earlier run took for
    // `language` ("edge:pt-BR-FranciscaNeural"), taken again without asking for the list
    // (a list on this machine costs nothing to ask for).
    // False when it is not for this run: a voice named, another provider or language.
    bool take_earlier_default(const std::string& language, const std::string& voice);
    Failure no_voice(const std::string& code) const;
    // A text file of the operator's as UTF-8; one that is not valid UTF-8 is read as
    // Windows-1252, with a warning that names it.
    std::string read_text(const std::string& path) const;
    // Radio text with the dictionary of --dicionario, or the text as typed with
    // --texto-literal. Throws UsageError, every bad line of the dictionary named first.
    void prepare_spoken_text();
    // The words the provider's voice gets for a typed text.
    std::string spoken(const std::string& typed) const { return _spoken(typed); }
    // Those words exactly as the voice gets them: an engine's own respelling too.
    std::string as_voice_gets(const std::string& spoken) const;
    // How every file is finished, from the options.
    SaveOptions finish() const;
    // The files a text becomes: the profile's, or the presets'.
    std::vector<SaveTarget> targets(const std::string& folder, const std::string& name) const;
    // Runs a batch. A failure that every item would meet (the service cannot be reached or
    // refuses us, the voice does not exist, the folder cannot be written) stops it at once:
    // Failure with its words, UsageError for a voice the service does not have. `on_item` hears of
    // each item after the report, `on_group` once each group of files is in place (both on the
    // committer's thread).
    using OnItem = std::function<void(const BatchItem&, const BatchResult&)>;
    BatchSummary run_pipeline(std::size_t count, const BatchPipeline::ItemAt& item_at,
                              BatchReport& report, std::function<void()> on_group = {},
                              OnItem on_item = {}, std::function<void()> before_group = {});
    // After a request failed: a voice of the command line's that the online service turns
    // out not to have is a wrong option value (UsageError), as a local one is.
    void check_voice_after(const Outcome& failure);
    // A failure's text as the console shows it: on one line, and a refusal of Google's
    // named as such.
    std::string failure_text(frame::FailureKind kind, const std::string& text) const;
    // The provider and voice of the run, "edge:pt-BR-FranciscaNeural" (after choose_voice).
    std::string voice_name() const;

    // After an interruption: nothing outstanding is kept, the temporary files go.
    void clean_up();

  private:
    std::unique_ptr<frame::CommandSink> _make_worker(std::shared_ptr<engines::UiEventSink> events,
                                                     std::size_t connections) const;
    std::optional<std::string> _lasting_failure(const BatchItem& item, const Outcome& outcome);
    std::optional<std::string> _missing_voice();
    // Throws UsageError when the provider's engine on this machine lacks the voice.
    void _check_voice(const std::string& voice) const;
    engines::UiEvent _checked(engines::UiEvent event);
    void _pause(std::chrono::milliseconds delay);

    const CliOptions& _options;
    std::shared_ptr<CliEvents> _events;
    Console _console;
    std::optional<PrivateTempFolder> _temp;
    std::unique_ptr<frame::CommandSink> _worker;
    Session _session;
    SynthesisChoices _choices;
    SpokenText _spoken;
    // Whether the service has been asked if it has the voice (a voice from its list needs
    // no asking). Set from the committer's thread too.
    std::atomic<bool> _voice_known{false};
    // The service was asked and has no such voice.
    std::atomic<bool> _voice_unknown{false};
};

}  // namespace vozelim::cli
