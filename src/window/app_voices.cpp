#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include "common/text.h"
#include "engines/frame/commands.h"
#include "window/app.h"
#include "window/bindings.h"

namespace vozelim {
void App::_switch_provider(const std::string& provider) {
    if (provider_var.get() != provider) {
        provider_var.set(provider);
        return;
    }
    const Provider selected = provider_from_label(provider);
    if (selected == Provider::Google) {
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
    } else if (selected == Provider::Edge) {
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
        btn_manage->setVisible(kLocalProviderTexts.voice_settings);
        btn_reload_local->show();
        btn_reload_online->hide();
        if (_local_engine_down) {
            // The local worker has stopped: asking it again would wait for ever.
            status_var.set("Falha ao iniciar TTS");
        } else {
            status_var.set("Carregando vozes...");
            frame::send(*worker, build_voices_command(Provider::Local));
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
    frame::send(*worker, build_voices_command(Provider::Local));
}

void App::_reload_google_voices() {
    if (trim(google_key_var.get()).empty()) {
        _services.dialogs->warning(root, "Online",
                                   "Cole a API key do Google Cloud TTS para carregar as vozes.");
        return;
    }
    status_var.set("Carregando vozes online...");
    frame::send(*google_worker, build_voices_command(Provider::Google, google_key_var.get()));
}

void App::_reload_edge_voices() {
    status_var.set("Carregando vozes online grátis...");
    frame::send(*edge_worker, build_voices_command(Provider::Edge));
}

void App::_reload_online_voices() {
    if (_provider() == Provider::Edge) {
        _reload_edge_voices();
    } else {
        _reload_google_voices();
    }
}

void App::_apply_selected_language(const std::string& code) {
    if (_provider() == Provider::Edge) {
        _apply_edge_language(code);
    } else {
        _apply_google_language(code);
    }
}

void App::_apply_google_language(const std::string& code) {
    _show_language(_session.show_language(Provider::Google, code));
}

void App::_apply_edge_language(const std::string& code) {
    _show_language(_session.show_language(Provider::Edge, code));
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
    // Whichever provider is selected: a late list still replaces what the lists show.
    if (shown->provider != Provider::Local)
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
