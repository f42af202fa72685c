#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include "common/text.h"
#include "engines/frame/commands.h"
#include "session/providers.h"
#include "window/app.h"
#include "window/bindings.h"

namespace vozelim {
void App::_switch_provider(const std::string& provider) {
    if (provider_var.get() != provider) {
        provider_var.set(provider);
        return;
    }
    const ProviderRow& row = provider_row(provider_from_label(provider));
    const VoiceCatalogue& catalogue = row.catalogue(_session);
    const bool online = catalogue.has_languages();
    google_row->setVisible(row.api_key != nullptr);
    lang_row->setVisible(online);
    btn_manage->setVisible(!online && kLocalProviderTexts.voice_settings);
    btn_reload_local->setVisible(!online);
    btn_reload_online->setVisible(online);
    if (_local_engine_down && row.provider == Provider::Local) {
        // The local worker has stopped: asking it again would wait for ever.
        status_var.set("Falha ao iniciar TTS");
    } else if (row.relists_on_switch || catalogue.empty()) {
        if (row.api_key && trim(google_key_var.get()).empty())
            status_var.set(row.api_key->switch_prompt);
        else
            _ask_voice_list(row);
    }
    if (online) {
        _offer_voices({});
        voice_label_var.set("");
    }
    if (row.switch_status)
        status_var.set(row.switch_status);
    // Re-applies the current busy state, under which the local actions may now be locked
    // or free again.
    if (_local_engine_down)
        _set_busy(!provider_combo->isEnabled());
}

void App::_offer_voices(const std::vector<std::string>& labels) {
    set_combo_values(voice_combo, labels, voice_label_var.get());
}

void App::_ask_voice_list(const ProviderRow& row) {
    if (row.api_key && trim(google_key_var.get()).empty()) {
        _services.dialogs->warning(root, "Online", row.api_key->list_warning);
        return;
    }
    status_var.set(row.voices_loading);
    frame::send(_worker_of(row.provider), row.voices_command(google_key_var.get()));
}

void App::_reload_voices() {
    _ask_voice_list(provider_row(Provider::Local));
}

void App::_reload_google_voices() {
    _ask_voice_list(provider_row(Provider::Google));
}

void App::_reload_online_voices() {
    // The button is the online providers'; the local one's language list is Google's.
    _ask_voice_list(provider_row(provider_row(_provider()).languages));
}

void App::_apply_selected_language(const std::string& code) {
    _show_language(_session.show_language(provider_row(_provider()).languages, code));
}

void App::_show_language(const LanguageShown& shown) {
    _offer_voices(shown.labels);
    voice_label_var.set(shown.selected);
}

std::string App::_get_voice_id() const {
    return _session.voice_id(_provider(), trim(voice_label_var.get()));
}

std::string App::_get_language_code() const {
    return trim(language_var.get());
}

void App::_show_voice_list(const engines::UiEvent& event) {
    const auto shown = _session.show_voice_list(event);
    if (!shown)
        return;
    // Whichever provider is selected: a late list still replaces what the lists show. A
    // provider without languages of its own leaves the language list to the one it shows.
    if (provider_row(shown->provider).languages == shown->provider)
        set_combo_values(lang_combo, shown->codes, language_var.get());
    if (shown->language)
        language_var.set(*shown->language);
    if (shown->labels)
        _offer_voices(*shown->labels);
    if (shown->selected)
        voice_label_var.set(*shown->selected);
    status_var.set(shown->status);
}

void App::_on_google_error(const google::GoogleErrorEvent& event) {
    const std::string message = event.error.value_or("Erro");
    status_var.set(message);
    try {
        _services.dialogs->warning(root, "Online", message);
    } catch (...) {
        // The status line already shows the message.
    }
}

}  // namespace vozelim
