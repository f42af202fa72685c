/*
 * Routes voice-list events into the right catalogue and works out what a front end's voice and
 * language lists then show. Each method reaches its catalogue through provider_row. _shown keeps,
 * per provider, the label-to-id map that voice_id searches: the whole list without languages, or
 * the language last passed to show_language. voice_id only finds labels once a list or a language
 * has been shown.
 */
#include "session/session.h"

#include <type_traits>
#include <variant>

#include "session/providers.h"

namespace vozelim {
namespace {

// The number of voices the event carried, before any grouping.
std::size_t voice_count(const engines::UiEvent& event) {
    return std::visit(
        [](const auto& typed) -> std::size_t {
            // Event types that are not voice lists count as zero.
            if constexpr (frame::kIsVoiceList<std::decay_t<decltype(typed)>>)
                return typed.voices.size();
            else
                return 0;
        },
        event);
}

}  // namespace

VoiceCatalogue& Session::_catalogue(Provider provider) {
    return provider_row(provider).catalogue(*this);
}

const VoiceCatalogue& Session::_catalogue(Provider provider) const {
    // The row hands out the catalogue itself; nothing here changes it.
    return provider_row(provider).catalogue(const_cast<Session&>(*this));
}

std::optional<VoiceListShown> Session::show_voice_list(const engines::UiEvent& event) {
    const auto provider = take_voice_list(event);
    if (!provider)
        return std::nullopt;
    const VoiceCatalogue& catalogue = _catalogue(*provider);
    VoiceListShown shown;
    shown.provider = *provider;
    // Without languages the labels come from _shown, which take_voice_list has just refilled, and
    // the status counts them.
    if (!catalogue.has_languages()) {
        shown.labels = shown_voices(*provider).keys();
        const auto voice = catalogue.default_voice({});
        if (voice)
            shown.selected = voice->label;
        shown.status = shown.selected ? voices_loaded_status(*provider, shown.labels->size())
                                      : no_voices_status(*provider);
        return shown;
    }
    shown.codes = catalogue.codes();
    // An online list with no voice leaves labels and selected unset, so the front end keeps what
    // its voice list shows.
    if (shown.codes.empty()) {
        shown.status = no_voices_status(*provider);
        return shown;
    }
    shown.language = preferred_language(*provider);
    LanguageShown language = show_language(*provider, *shown.language);
    shown.labels = std::move(language.labels);
    shown.selected = std::move(language.selected);
    // The count comes from the event rather than the catalogue, because a Google voice with
    // several codes sits in several language groups.
    shown.status = voices_loaded_status(*provider, voice_count(event));
    return shown;
}

LanguageShown Session::show_language(Provider provider, const std::string& code) {
    const Provider languages = provider_row(provider).languages;
    // The row's languages field picks both the catalogue and the _shown entry, so a call for a
    // provider without languages reads and fills another provider's entry.
    OrderedMap<std::string>& shown = _shown[static_cast<std::size_t>(languages)];
    shown = _catalogue(languages).voices_for(code);
    LanguageShown result{shown.keys(), {}};
    // An unknown or empty group gives no labels and an empty selection.
    if (!result.labels.empty())
        result.selected = result.labels.front();
    return result;
}

std::string Session::voice_id(Provider provider, const std::string& label) const {
    const std::string* id = shown_voices(provider).find(label);
    return id ? *id : std::string();
}

std::string Session::preferred_language(Provider provider) const {
    return _catalogue(provider).preferred_language();
}

std::string Session::no_voice_text(Provider provider, const std::string& language_code) const {
    if (_catalogue(provider).empty())
        return no_voices_status(provider);
    // The provider has voices, but no group holds this code.
    return "Nenhuma voz para o idioma " + language_code;
}

std::optional<Provider> Session::take_voice_list(const engines::UiEvent& event) {
    for (const Provider provider : kProviders) {
        VoiceCatalogue& catalogue = _catalogue(provider);
        if (!catalogue.take(event))
            continue;
        // Without languages the whole list is what a label is looked up in.
        if (!catalogue.has_languages())
            _shown[static_cast<std::size_t>(provider)] = catalogue.voices_for({});
        // The first catalogue that accepts the event wins, and the others are left untouched.
        return provider;
    }
    return std::nullopt;
}

std::vector<VoiceEntry> Session::voices(Provider provider, const std::string& language_code) const {
    return _catalogue(provider).voices(language_code);
}

std::optional<VoiceEntry> Session::default_voice(Provider provider,
                                                 const std::string& language_code) const {
    return _catalogue(provider).default_voice(language_code);
}

std::string voices_loaded_status(Provider provider, std::size_t count) {
    // The row's text follows the number directly, so any space must be part of that text.
    return std::to_string(count) + provider_row(provider).voices_loaded;
}

std::string no_voices_status(Provider provider) {
    return *provider_row(provider).no_voices;
}

std::string preview_status(Provider provider) {
    return provider_row(provider).preview;
}

std::string save_status(const std::string& profile_label) {
    return "Gerando (" + profile_label + ")...";
}

}  // namespace vozelim
