#include <QTimer>
#include <exception>

#include "common/text.h"
#include "session/file_names.h"
#include "window/app.h"

namespace vozelim {

void App::_on_fatal(const frame::FatalEvent& event) {
    // The local worker has stopped: nothing will answer what was sent to it.
    _session.requests.discard(Provider::Local);
    _services.dialogs->error(root, "Erro", "Falha ao iniciar TTS: " + event.error);
    status_var.set("Falha ao iniciar TTS");
    // Only the local provider depends on the engine: the online providers stay usable.
    _local_engine_down = true;
    _apply_local_engine_lock();
}

void App::_on_answer(const engines::UiEvent& event) {
    if (const auto outcome = _session.requests.complete(event))
        _show_outcome(*outcome);
}

void App::_show_outcome(const Outcome& outcome) {
    _set_busy(false);
    if (!outcome.play_path.empty()) {
        _play_audio(outcome.play_path);
        _schedule_preview_cleanup(outcome.play_path);
    }
    if (outcome.status)
        status_var.set(*outcome.status);
}

void App::_play_audio(const std::string& path) {
    if (!file_exists(path))
        return;
    const auto open_with_shell = [this, &path] {
        try {
            _services.shell->open(path);
        } catch (...) {
            // The shell was the last way to play it: nothing is left to try or to report.
        }
    };
    if (QString::fromStdString(file_extension(path)).toLower() != QStringLiteral(".wav")) {
        open_with_shell();
        return;
    }
    try {
        SoundPlayer& player = _player();
        player.stop();
        player.play_async(path);
    } catch (...) {
        open_with_shell();
    }
}

SoundPlayer& App::_player() {
    if (!_sound_player)
        _sound_player = _services.sound_player();
    return *_sound_player;
}

void App::_schedule_preview_cleanup(const std::string& path) {
    _previews_to_clean.insert(path);
    QTimer::singleShot(_services.preview_cleanup_ms, this, [this, path] {
        remove_file_quietly(path);
        _previews_to_clean.erase(path);
    });
}

void App::_remove_temporary_files() {
    _session.requests.discard_all();
    for (const auto& path : _previews_to_clean)
        remove_file_quietly(path);
    _previews_to_clean.clear();
}

}  // namespace vozelim
