#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "common/text.h"
#include "window/app.h"
#include "window/bindings.h"
#include "window/voice_labels.h"

namespace vozelim {
namespace {

template <typename List>
List voices_of(const UiEvent& event) {
    // A list of another provider's records is a malformed event: std::get throws and the
    // pump reports it.
    return event.voices ? std::get<List>(*event.voices) : List{};
}

// Sorts by lower-cased name, keeping the catalogue's order among equal names, and maps
// each label to the voice's identifier; a repeated label keeps its first place and the
// later voice.
template <typename Voice, typename Name, typename Label, typename Id>
OrderedMap<std::string> sorted_voice_map(std::vector<Voice> voices, Name name, Label label, Id id) {
    std::stable_sort(voices.begin(), voices.end(), [&](const Voice& a, const Voice& b) {
        return name_sort_key(name(a)) < name_sort_key(name(b));
    });
    OrderedMap<std::string> map;
    for (const auto& voice : voices)
        map.insert(label(voice), id(voice));
    return map;
}

template <typename Catalogue>
std::vector<std::string> codes_of(const Catalogue& catalogue) {
    std::vector<std::string> codes;
    for (const auto& entry : catalogue)
        codes.push_back(entry.first);
    return codes;
}

template <typename Catalogue>
std::string preferred_code(const Catalogue& catalogue) {
    return catalogue.count("pt-BR") ? std::string("pt-BR") : catalogue.begin()->first;
}

}  // namespace

void App::_switch_provider(const std::string& provider) {
    if (provider_var.get() != provider) {
        provider_var.set(provider);
        return;
    }
    if (provider == kGoogleProvider) {
        google_row->show();
        lang_row->show();
        btn_manage->hide();
        btn_reload_local->hide();
        btn_reload_online->show();
        if (google_voices_by_lang.empty()) {
            if (!trim(google_key_var.get()).empty()) {
                _reload_google_voices();
            } else {
                status_var.set("Cole a API key e clique em Carregar vozes");
            }
        }
        _offer_voices({});
        voice_label_var.set("");
    } else if (provider == kEdgeProvider) {
        google_row->hide();
        lang_row->show();
        btn_manage->hide();
        btn_reload_local->hide();
        btn_reload_online->show();
        if (edge_voices_by_lang.empty())
            _reload_edge_voices();
        _offer_voices({});
        voice_label_var.set("");
        status_var.set("Carregando vozes online grátis...");
    } else {
        google_row->hide();
        lang_row->hide();
        btn_manage->show();
        btn_reload_local->show();
        btn_reload_online->hide();
        if (_local_engine_down) {
            // The local worker has stopped: asking it again would wait for ever.
            status_var.set("Falha ao iniciar TTS");
        } else {
            status_var.set("Carregando vozes...");
            worker->submit("voices");
        }
    }
    // Re-applies the current busy state, under which the local actions may now be locked
    // or free again.
    if (_local_engine_down)
        _set_busy(!provider_combo->isEnabled());
}

void App::_offer_voices(const std::vector<std::string>& labels) {
    set_combo_values(voice_combo, labels, voice_label_var.get());
}

void App::_reload_voices() {
    status_var.set("Carregando vozes...");
    worker->submit("voices");
}

void App::_reload_google_voices() {
    if (trim(google_key_var.get()).empty()) {
        _services.dialogs->warning(root, "Online",
                                   "Cole a API key do Google Cloud TTS para carregar as vozes.");
        return;
    }
    status_var.set("Carregando vozes online...");
    google_worker->submit("voices", {{"api_key", google_key_var.get()}});
}

void App::_reload_edge_voices() {
    status_var.set("Carregando vozes online grátis...");
    edge_worker->submit("voices");
}

void App::_reload_online_voices() {
    if (provider_var.get() == kEdgeProvider) {
        _reload_edge_voices();
    } else {
        _reload_google_voices();
    }
}

void App::_apply_selected_language(const std::string& code) {
    if (provider_var.get() == kEdgeProvider) {
        _apply_edge_language(code);
    } else {
        _apply_google_language(code);
    }
}

void App::_apply_google_language(const std::string& code) {
    const auto found = google_voices_by_lang.find(code);
    google_voice_map = sorted_voice_map(
        found == google_voices_by_lang.end() ? std::vector<GoogleVoiceInfo>{} : found->second,
        [](const GoogleVoiceInfo& v) { return v.name; },
        [](const GoogleVoiceInfo& v) { return v.name + " (" + v.gender + ")"; },
        [](const GoogleVoiceInfo& v) { return v.name; });
    const auto labels = google_voice_map.keys();
    _offer_voices(labels);
    voice_label_var.set(labels.empty() ? std::string() : labels.front());
}

void App::_apply_edge_language(const std::string& code) {
    const auto found = edge_voices_by_lang.find(code);
    edge_voice_map = sorted_voice_map(
        found == edge_voices_by_lang.end() ? std::vector<EdgeVoiceInfo>{} : found->second,
        [](const EdgeVoiceInfo& v) { return v.friendly_name; },
        [](const EdgeVoiceInfo& v) { return v.friendly_name + " (" + v.gender + ")"; },
        [](const EdgeVoiceInfo& v) { return v.short_name; });
    const auto labels = edge_voice_map.keys();
    _offer_voices(labels);
    voice_label_var.set(labels.empty() ? std::string() : labels.front());
}

std::string App::_get_voice_id() const {
    const std::string label = trim(voice_label_var.get());
    const std::string& provider = provider_var.get();
    if (provider == kGoogleProvider) {
        const auto* name = google_voice_map.find(label);
        return name ? *name : std::string();
    }
    if (provider == kEdgeProvider) {
        const auto* short_name = edge_voice_map.find(label);
        return short_name ? *short_name : std::string();
    }
    const auto* voice = voice_map.find(label);
    return voice ? voice->id : std::string();
}

std::string App::_get_language_code() const {
    return trim(language_var.get());
}

void App::_on_voices(const UiEvent& event) {
    auto voices = voices_of<std::vector<VoiceInfo>>(event);
    std::stable_sort(voices.begin(), voices.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
        const bool a_br = _is_pt_br_voice(a);
        const bool b_br = _is_pt_br_voice(b);
        if (a_br != b_br)
            return a_br;
        return name_sort_key(a.name) < name_sort_key(b.name);
    });
    voice_map.clear();
    for (const auto& voice : voices)
        voice_map.insert(_voice_label(voice), voice);
    const auto labels = voice_map.keys();
    _offer_voices(labels);
    if (labels.empty()) {
        status_var.set("Nenhuma voz encontrada no Windows");
        return;
    }
    std::string selected = labels.front();
    for (const auto& entry : voice_map) {
        if (_is_pt_br_voice(entry.second)) {
            selected = entry.first;
            break;
        }
    }
    voice_label_var.set(selected);
    status_var.set(std::to_string(labels.size()) + " vozes carregadas");
}

void App::_on_google_voices(const UiEvent& event) {
    const auto voices = voices_of<std::vector<GoogleVoiceInfo>>(event);
    std::map<std::string, std::vector<GoogleVoiceInfo>> by_lang;
    for (const auto& voice : voices) {
        for (const auto& code : voice.language_codes)
            by_lang[code].push_back(voice);
    }
    google_voices_by_lang = std::move(by_lang);
    set_combo_values(lang_combo, codes_of(google_voices_by_lang), language_var.get());
    if (google_voices_by_lang.empty()) {
        status_var.set("Nenhuma voz online encontrada");
        return;
    }
    const std::string code = preferred_code(google_voices_by_lang);
    language_var.set(code);
    _apply_google_language(code);
    status_var.set(std::to_string(voices.size()) + " vozes online carregadas");
}

void App::_on_edge_voices(const UiEvent& event) {
    const auto voices = voices_of<std::vector<EdgeVoiceInfo>>(event);
    std::map<std::string, std::vector<EdgeVoiceInfo>> by_lang;
    for (const auto& voice : voices)
        by_lang[voice.locale].push_back(voice);
    edge_voices_by_lang = std::move(by_lang);
    set_combo_values(lang_combo, codes_of(edge_voices_by_lang), language_var.get());
    if (edge_voices_by_lang.empty()) {
        status_var.set("Nenhuma voz online grátis encontrada");
        return;
    }
    const std::string code = preferred_code(edge_voices_by_lang);
    language_var.set(code);
    _apply_edge_language(code);
    status_var.set(std::to_string(voices.size()) + " vozes online grátis carregadas");
}

void App::_on_google_error(const UiEvent& event) {
    const std::string message = event.error.value_or("Erro");
    status_var.set(message);
    try {
        _services.dialogs->warning(root, "Online", message);
    } catch (...) {
    }
}

}  // namespace vozelim
