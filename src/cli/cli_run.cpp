#include "cli/cli_run.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "cli/batch_mode.h"
#include "cli/cli_options.h"
#include "cli/run_context.h"
#include "cli/speak_mode.h"
#include "cli/svxlink_pack.h"
#include "cli/voice_list_mode.h"
#include "session/providers.h"

namespace vozelim::cli {
namespace {

// The mode the options name, to its exit status; every failure ends here.
int run_mode(RunContext& run) {
    const CliOptions& options = run.options();
    try {
        if (const ApiKeyTexts* key_texts = provider_row(options.provider).api_key;
            key_texts && !options.show_text) {
            const auto key = google_api_key(options.key_file);
            if (!key)
                throw UsageError(key_texts->usage_error);
            run.choices().api_key = *key;
        }
        run.choices().provider = options.provider;
        run.choices().rate = options.rate;
        run.choices().volume = options.volume;
        if (options.list_voices)
            return VoiceListMode(run).run();
        run.prepare_spoken_text();
        if (options.svxlink_pack)
            return SvxlinkPackMode(run).run();
        if (options.batch_file)
            return BatchMode(run).run();
        return SpeakMode(run).run();
    } catch (const UsageError& e) {
        run.say(std::string("vozelim-cli: ") + e.what());
        run.say(kUsageHint);
        return 2;
    } catch (const Interrupted& interrupted) {
        run.clean_up();
        run.say("Interrompido.");
        return interrupted.exit_status;
    } catch (const std::exception& e) {
        run.say(e.what());
        return 1;
    }
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::shared_ptr<CliEvents> events,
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
    RunContext run(options, std::move(events), console);
    return run_mode(run);
}

}  // namespace vozelim::cli
