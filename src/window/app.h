#pragma once

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/audio_profile.h"
#include "common/voice_info.h"
#include "engines/frame/worker.h"
#include "engines/ui_event.h"
#include "session/ordered_map.h"
#include "session/provider.h"
#include "session/request_builder.h"
#include "session/session.h"
#include "window/app_services.h"
#include "window/observable.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vozelim {

struct ProviderRow;

namespace test {
struct AppProbe;
}

// The window's controller: owns the workers, every piece of window state and the
// outstanding requests, and pumps the workers' events on the GUI thread. It is a child
// of the window it fills and lives as long as that window.
//
// Its state and its named widgets are public; its steps are driven by the widgets, and
// tests reach the few they call directly through AppProbe.
class App : public QObject {
    Q_OBJECT

  private:
    // First, so that the workers can be made from it.
    AppServices _services;
    // The voice catalogues and the outstanding requests.
    Session _session;

  public:
    App(QWidget* root, AppServices services);
    ~App() override;

    QWidget* root;
    std::shared_ptr<engines::UiEventQueue> ui_events;
    std::unique_ptr<frame::CommandSink> worker;
    std::unique_ptr<frame::CommandSink> google_worker;
    std::unique_ptr<frame::CommandSink> edge_worker;

    std::map<std::string, AudioProfile> profile_map;

    Observable<std::string> provider_var{kLocalProvider};
    Observable<std::string> google_key_var;
    Observable<std::string> language_var;
    Observable<std::string> voice_label_var;
    Observable<std::string> profile_label_var{AUDIO_PROFILES[0].label};
    // Slider positions; the speed is taken as the whole part at request time.
    Observable<double> rate_var{180.0};
    Observable<double> volume_var{1.0};
    Observable<bool> normalize_var{true};
    // Band-limited resampling instead of linear interpolation.
    Observable<bool> high_quality_var{false};
    // Radio text said as operators say it (callsigns, frequencies, Q codes...) instead of
    // as typed.
    Observable<bool> radio_text_var{false};
    Observable<std::string> out_dir_var;
    Observable<std::string> filename_var{"tts.wav"};
    Observable<std::string> status_var{"Carregando vozes..."};

    QComboBox* provider_combo = nullptr;
    QPushButton* btn_reload_online = nullptr;
    QWidget* google_row = nullptr;
    QLineEdit* google_key_entry = nullptr;
    QWidget* lang_row = nullptr;
    QComboBox* lang_combo = nullptr;
    QComboBox* voice_combo = nullptr;
    QPushButton* btn_manage = nullptr;
    QPushButton* btn_reload_local = nullptr;
    QComboBox* profile_combo = nullptr;
    QPlainTextEdit* text = nullptr;
    QPushButton* btn_speak = nullptr;
    QPushButton* btn_wav = nullptr;
    QPushButton* btn_echolink = nullptr;
    QPushButton* btn_svxlink = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend struct test::AppProbe;

    // Shell and pump.
    void _bind_events();
    void _on_close();
    void _poll_events();
    void _handle_event(const engines::UiEvent& event);

    // Layout and busy state.
    void _build_ui();
    void _set_busy(bool busy);
    void _choose_folder();
    void _open_voice_settings();

    // Providers and voice lists.
    void _switch_provider(const std::string& provider);
    void _reload_voices();
    void _reload_google_voices();
    void _reload_online_voices();
    void _apply_selected_language(const std::string& code);
    std::string _get_voice_id() const;
    std::string _get_language_code() const;
    void _on_google_error(const google::GoogleErrorEvent& event);

    // Requests.
    std::string _get_text() const;
    void _speak();
    void _save_wav();
    void _save_preset(const std::string& key);
    void _save_with_profile(const AudioProfile& profile, const std::string& filename);
    std::string _build_dest_path(const std::string& filename) const;

    // Completion and playback.
    void _on_fatal(const frame::FatalEvent& event);
    // A "saved", "google_preview" or "error" event.
    void _on_answer(const engines::UiEvent& event);
    void _play_audio(const std::string& path);

    Provider _provider() const;
    frame::CommandSink& _worker_of(Provider provider);
    // The request as the controls now stand, for the selected provider.
    SynthesisChoices _choices(const std::string& content) const;
    // The words the voice gets for `content`: as typed, or as radio text with the operator's
    // dictionary. Nothing, with the reason in the status line, when the dictionary cannot
    // be used.
    std::optional<std::string> _spoken_text(const std::string& content);
    void _offer_voices(const std::vector<std::string>& labels);
    // Asks the provider's worker for its voice list; without the key it needs, warns instead.
    void _ask_voice_list(const ProviderRow& row);
    // Shows what a voice list or a language choice changed.
    void _show_voice_list(const engines::UiEvent& event);
    void _show_language(const LanguageShown& shown);
    // Checks the text and sends a save into `targets`.
    void _save(const std::string& profile_label, std::vector<SaveTarget> targets);
    SaveOptions _save_options() const;
    // Keeps the local provider's actions off once its engine has failed to start.
    void _apply_local_engine_lock();
    // Releases the window and shows what answering a request came to.
    void _show_outcome(const Outcome& outcome);
    void _schedule_preview_cleanup(const std::string& path);
    // The window's own temporary files: of outstanding requests and of played previews.
    void _remove_temporary_files();
    SoundPlayer& _player();
    // A user action that fails ends there with its description in the status line, as a
    // failing handler of the pump does; nothing may escape into Qt's signal code.
    void _run_action(const std::function<void()>& action);
    void _on_click(QPushButton* button, std::function<void()> action);

    // One builder per row of the main frame, each at its row `index`.
    void _build_provider_row(QGridLayout* grid, int index);
    void _build_google_row(QGridLayout* grid, int index);
    void _build_language_row(QGridLayout* grid, int index);
    void _build_voice_row(QGridLayout* grid, int index);
    void _build_profile_row(QGridLayout* grid, int index);
    void _build_controls_row(QGridLayout* grid, int index);
    void _build_options_row(QGridLayout* grid, int index);
    void _build_folder_row(QGridLayout* grid, int index);
    void _build_file_row(QGridLayout* grid, int index);
    void _build_text_rows(QGridLayout* grid, int index);
    void _build_actions_row(QGridLayout* grid, int index);
    void _build_footer_rows(QGridLayout* grid, int index);

    QTimer _pump;
    std::unique_ptr<SoundPlayer> _sound_player;
    bool _local_engine_down = false;
    // Played previews whose clean-up is still to come; closing the window removes them.
    std::set<std::string> _previews_to_clean;
};

}  // namespace vozelim
