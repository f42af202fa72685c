/*
 * Turns the text box into synthesis requests for the selected provider: _speak sends a preview,
 * and the save entry points build their targets and all end in _save. Both paths trim the text,
 * refuse empty text with a warning, and run it through _spoken_text, which applies the optional
 * radio rewriting and the length check. They then submit to that provider's worker through the
 * session's request tracker. Only an accepted submission marks the window busy and updates the
 * status line; every refusal before it leaves the window idle.
 */
#include <QFileInfo>
#include <QPlainTextEdit>
#include <array>
#include <cstddef>
#include <exception>

#include "common/text.h"
#include "session/save_targets.h"
#include "session/speech_length.h"
#include "session/spoken_text.h"
#include "session/text_file.h"
#include "window/app.h"

namespace vozelim {

std::string App::_get_text() const {
    return trim(text->toPlainText().toStdString());
}

Provider App::_provider() const {
    return provider_from_label(provider_var.get());
}

frame::CommandSink& App::_worker_of(Provider provider) {
    // Indexed by the Provider's numeric value, so this order must follow the enum's order. The
    // chosen pointer is dereferenced, so that provider's worker must already exist.
    const std::array<frame::CommandSink*, kProviders.size()> workers = {
        worker.get(), edge_worker.get(), google_worker.get()};
    return *workers[static_cast<std::size_t>(provider)];
}

SynthesisChoices App::_choices(const std::string& content) const {
    SynthesisChoices choices;
    choices.provider = _provider();
    choices.text = content;
    choices.voice_id = _get_voice_id();
    choices.language_code = _get_language_code();
    choices.api_key = google_key_var.get();
    // The slider may stand between two whole numbers; the speed is its whole part.
    choices.rate = static_cast<long long>(rate_var.get());
    choices.volume = volume_var.get();
    return choices;
}

std::optional<std::string> App::_spoken_text(const std::string& content) {
    // Radio text off leaves the content as typed. Radio text on uses the operator's dictionary
    // when one is readable, otherwise the built-in rules. A dictionary with problems, or one whose
    // reading throws, puts the message on the status line and yields nothing.
    const auto radio_text = [&]() -> std::optional<std::string> {
        if (!radio_text_var.get())
            return content;
        const std::string& path = _services.dictionary_path;
        // An unset or absent dictionary is not an error: the default radio rules apply.
        if (path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
            return SpokenText::radio()(content);
        try {
            DictionaryFile file = read_dictionary_file(path);
            // Only the first problem is shown, and the request is abandoned rather than spoken
            // with a partial dictionary.
            if (!file.problems.empty()) {
                status_var.set(file.problems.front());
                return std::nullopt;
            }
            return SpokenText::radio(std::move(file.dictionary))(content);
        } catch (const std::exception& e) {
            status_var.set(e.what());
            return std::nullopt;
        }
    };
    auto spoken = radio_text();
    // Hours of speech would be spoken before the file turned out too large.
    if (spoken) {
        // Checks the rewritten text, not the typed text, since that is what will be spoken, and
        // checks it at the same whole-number rate that _choices sends.
        if (const auto refusal =
                speech_too_long_for_wav(spoken->size(), static_cast<long long>(rate_var.get()))) {
            status_var.set(*refusal);
            return std::nullopt;
        }
    }
    return spoken;
}

void App::_speak() {
    const std::string content = _get_text();
    if (content.empty()) {
        _services.dialogs->warning(root, "Atenção", "Digite algum texto primeiro.");
        return;
    }
    const auto spoken = _spoken_text(content);
    if (!spoken)
        return;
    const Provider provider = _provider();
    // The tracker may refuse the submission; the window then stays idle and the status line is
    // left unchanged.
    if (!_session.requests.submit_preview(_worker_of(provider), _choices(*spoken)))
        return;
    _set_busy(true);
    status_var.set(preview_status(provider));
}

void App::_save_wav() {
    const auto found = profile_map.find(profile_label_var.get());
    // A label missing from profile_map falls back to the first entry of AUDIO_PROFILES instead of
    // failing.
    _save_with_profile(found == profile_map.end() ? AUDIO_PROFILES[0] : found->second,
                       filename_var.get());
}

void App::_save_preset(const std::string& key) {
    _save(_profile_by_key(key).label,
          preset_targets(out_dir_var.get(), filename_var.get(), {key}, _save_options()));
}

void App::_save_with_profile(const AudioProfile& profile, const std::string& filename) {
    _save(profile.label, {profile_target(out_dir_var.get(), filename, profile, _save_options())});
}

SaveOptions App::_save_options() const {
    SaveOptions options;
    options.normalize = normalize_var.get();
    // An unchecked box selects linear interpolation.
    options.method = high_quality_var.get() ? ResampleMethod::HighQuality : ResampleMethod::Linear;
    return options;
}

void App::_save(const std::string& profile_label, std::vector<SaveTarget> targets) {
    const std::string content = _get_text();
    if (content.empty()) {
        _services.dialogs->warning(root, "Atenção", "Digite algum texto primeiro.");
        return;
    }
    const auto spoken = _spoken_text(content);
    if (!spoken)
        return;
    // The targets are moved into the request, so they are only consumed once the text has passed
    // every check above.
    if (!_session.requests.submit_save(_worker_of(_provider()), _choices(*spoken),
                                       std::move(targets)))
        return;
    _set_busy(true);
    status_var.set(save_status(profile_label));
}

std::string App::_build_dest_path(const std::string& filename) const {
    return build_dest_path(out_dir_var.get(), filename);
}

}  // namespace vozelim
