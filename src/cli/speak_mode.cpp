#include "cli/speak_mode.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/text.h"
#include "session/speech_length.h"

namespace vozelim::cli {
namespace {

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

}  // namespace

std::string SpeakMode::_read_text() const {
    const CliOptions& options = _run.options();
    if (options.text_file)
        return _run.read_text(*options.text_file);
    if (options.words.empty() || (options.words.size() == 1 && options.words[0] == "-"))
        return read_standard_input();
    return joined(options.words, " ");
}

std::string SpeakMode::_submit(const std::vector<SaveTarget>& targets) {
    const auto request_id =
        _run.session().requests.submit_save(_run.worker(), _run.choices(), targets);
    if (!request_id)
        throw Failure("Não foi possível criar o arquivo temporário");
    return *request_id;
}

Outcome SpeakMode::_await(const std::string& request_id) {
    for (;;) {
        const engines::UiEvent event = _run.next_event();
        auto outcome = _run.session().requests.complete(event);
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

int SpeakMode::run() {
    const std::string text = trim(_read_text());
    if (text.empty())
        throw UsageError("Digite algum texto primeiro.");
    std::string spoken = _run.spoken(text);
    if (_run.options().show_text) {
        std::fprintf(_run.console().out, "%s\n", _run.as_voice_gets(spoken).c_str());
        std::fflush(_run.console().out);
        return 0;
    }
    // Hours of speech would be spoken before the file turned out too large.
    if (const auto refusal = speech_too_long_for_wav(spoken.size(), _run.choices().rate))
        throw UsageError(*refusal);
    _run.start();
    _run.choices().text = std::move(spoken);
    _run.choose_voice();
    const std::string output = trim(_run.options().output.value_or("tts.wav"));
    // Standard output takes the file made in the run's own folder, which goes with it.
    const bool to_standard_output = output == kStandardOutput;
    const auto [folder, name] =
        to_standard_output ? std::pair<std::string, std::string>(_run.temp_folder(), "saida")
                           : split_output(_run.folder(), output);
    const std::string request_id = _submit(_run.targets(folder, name));
    const Outcome outcome = _await(request_id);
    if (outcome.failed)
        _run.check_voice_after(outcome);
    if (to_standard_output && !outcome.failed) {
        _write_to_standard_output(outcome.written.front());
        return 0;
    }
    if (outcome.status)
        _run.say(outcome.failed ? _run.failure_text(outcome.failure, *outcome.status)
                                : *outcome.status);
    return outcome.failed ? 1 : 0;
}

void SpeakMode::_write_to_standard_output(const std::string& path) const {
    const std::string wav = read_file(path);
    std::FILE* out = _run.console().out;
    set_binary_mode(out);
    if (std::fwrite(wav.data(), 1, wav.size(), out) != wav.size() || std::fflush(out) != 0)
        throw Failure("Não foi possível gravar o WAV na saída padrão");
}

}  // namespace vozelim::cli
