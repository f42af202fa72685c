/*
 * Prints the provider's voices as tab-separated lines, narrowed to a language only when one was
 * given; an empty list is an error.
 */
#include "cli/voice_list_mode.h"

#include <cstdio>
#include <string>

namespace vozelim::cli {

int VoiceListMode::run() {
    const CliOptions& options = _run.options();
    _run.start();
    _run.load_voices();
    const std::string code = options.language_given ? options.language : std::string();
    const auto voices = _run.session().voices(options.provider, code);
    // An empty result ends the run before anything is printed.
    if (voices.empty())
        throw _run.no_voice(code);
    std::FILE* out = _run.console().out;
    for (const auto& voice : voices)
        std::fprintf(out, "%s\t%s\t%s\n", voice.id.c_str(), voice.label.c_str(),
                     joined(voice.languages, ",").c_str());
    // Flushed so the whole list is out before the mode returns 0.
    std::fflush(out);
    return 0;
}

}  // namespace vozelim::cli
