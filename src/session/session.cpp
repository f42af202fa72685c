#include "session/session.h"

#include <type_traits>
#include <variant>

namespace vozelim {
namespace {

template <typename Catalogue>
std::vector<VoiceEntry> online_voices(const Catalogue& catalogue, const std::string& code) {
    return code.empty() ? catalogue.entries() : catalogue.entries(code);
}

template <typename Catalogue>
std::optional<VoiceEntry> online_default(const Catalogue& catalogue, std::string code) {
    if (code.empty())
        code = catalogue.preferred_code().value_or("");
    const auto list = catalogue.entries(code);
    if (list.empty())
        return std::nullopt;
    return list.front();
}

// The number of voices the event carried, before any grouping.
std::size_t voice_count(const engines::UiEvent& event) {
    return std::visit(
        [](const auto& typed) -> std::size_t {
            if constexpr (frame::kIsVoiceList<std::decay_t<decltype(typed)>>)
                return typed.voices.size();
            else
                return 0;
        },
        event);
}

template <typename Catalogue>
LanguageShown show_online(const Catalogue& catalogue, const std::string& code,
                          OrderedMap<std::string>& shown) {
    shown = catalogue.voices_for(code);
    LanguageShown result{shown.keys(), {}};
    if (!result.labels.empty())
        result.selected = result.labels.front();
    return result;
}

}  // namespace

std::optional<VoiceListShown> Session::show_voice_list(const engines::UiEvent& event) {
    const auto provider = take_voice_list(event);
    if (!provider)
        return std::nullopt;
    VoiceListShown shown;
    shown.provider = *provider;
    if (*provider == Provider::Local) {
        shown.labels = local_voices.labels();
        shown.selected = local_voices.default_label();
        shown.status = shown.selected ? voices_loaded_status(*provider, shown.labels->size())
                                      : no_voices_status(*provider);
        return shown;
    }
    shown.codes = *provider == Provider::Google ? google_voices.codes() : edge_voices.codes();
    if (shown.codes.empty()) {
        shown.status = no_voices_status(*provider);
        return shown;
    }
    shown.language = preferred_language(*provider);
    LanguageShown language = show_language(*provider, *shown.language);
    shown.labels = std::move(language.labels);
    shown.selected = std::move(language.selected);
    shown.status = voices_loaded_status(*provider, voice_count(event));
    return shown;
}

LanguageShown Session::show_language(Provider provider, const std::string& code) {
    if (provider == Provider::Edge)
        return show_online(edge_voices, code, _edge_shown);
    return show_online(google_voices, code, _google_shown);
}

std::string Session::voice_id(Provider provider, const std::string& label) const {
    const OrderedMap<std::string>* shown = nullptr;
    switch (provider) {
        case Provider::Google:
            shown = &_google_shown;
            break;
        case Provider::Edge:
            shown = &_edge_shown;
            break;
        case Provider::Local:
            return local_voices.id_of(label);
    }
    const std::string* id = shown->find(label);
    return id ? *id : std::string();
}

std::string Session::preferred_language(Provider provider) const {
    switch (provider) {
        case Provider::Google:
            return google_voices.preferred_code().value_or("");
        case Provider::Edge:
            return edge_voices.preferred_code().value_or("");
        case Provider::Local:
            break;
    }
    return {};
}

std::string Session::no_voice_text(Provider provider, const std::string& language_code) const {
    const bool none_at_all = (provider == Provider::Local && local_voices.empty()) ||
                             (provider == Provider::Google && google_voices.empty()) ||
                             (provider == Provider::Edge && edge_voices.empty());
    if (none_at_all)
        return no_voices_status(provider);
    return "Nenhuma voz para o idioma " + language_code;
}

std::optional<Provider> Session::take_voice_list(const engines::UiEvent& event) {
    if (const auto* local = std::get_if<local::LocalVoicesEvent>(&event)) {
        local_voices.replace(local->voices);
        return Provider::Local;
    }
    if (const auto* google = std::get_if<google::GoogleVoicesEvent>(&event)) {
        google_voices.replace(google->voices);
        return Provider::Google;
    }
    if (const auto* edge = std::get_if<edge::EdgeVoicesEvent>(&event)) {
        edge_voices.replace(edge->voices);
        return Provider::Edge;
    }
    return std::nullopt;
}

std::vector<VoiceEntry> Session::voices(Provider provider, const std::string& language_code) const {
    switch (provider) {
        case Provider::Google:
            return online_voices(google_voices, language_code);
        case Provider::Edge:
            return online_voices(edge_voices, language_code);
        case Provider::Local:
            break;
    }
    return language_code.empty() ? local_voices.entries() : local_voices.entries(language_code);
}

std::optional<VoiceEntry> Session::default_voice(Provider provider,
                                                 const std::string& language_code) const {
    switch (provider) {
        case Provider::Google:
            return online_default(google_voices, language_code);
        case Provider::Edge:
            return online_default(edge_voices, language_code);
        case Provider::Local:
            break;
    }
    const auto label = local_voices.default_label();
    if (!label)
        return std::nullopt;
    const VoiceInfo& voice = *local_voices.by_label().find(*label);
    return VoiceEntry{voice.id, *label, voice.languages};
}

std::string voices_loaded_status(Provider provider, std::size_t count) {
    const std::string n = std::to_string(count);
    switch (provider) {
        case Provider::Google:
            return n + " vozes online carregadas";
        case Provider::Edge:
            return n + " vozes online grátis carregadas";
        case Provider::Local:
            break;
    }
    return n + " vozes carregadas";
}

std::string no_voices_status(Provider provider) {
    switch (provider) {
        case Provider::Google:
            return "Nenhuma voz online encontrada";
        case Provider::Edge:
            return "Nenhuma voz online grátis encontrada";
        case Provider::Local:
            break;
    }
    return kLocalProviderTexts.no_voices_status;
}

std::string preview_status(Provider provider) {
    switch (provider) {
        case Provider::Google:
            return "Gerando prévia online...";
        case Provider::Edge:
            return "Gerando prévia online grátis...";
        case Provider::Local:
            break;
    }
    return "Gerando prévia...";
}

std::string save_status(const std::string& profile_label) {
    return "Gerando (" + profile_label + ")...";
}

}  // namespace vozelim
