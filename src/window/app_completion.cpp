#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "audio/wav_convert.h"
#include "common/text.h"
#include "window/app.h"
#include "window/file_names.h"

namespace vozelim {
namespace {

bool file_exists(const std::string& path) {
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

// Clean-up: a file that is already gone, or that cannot be removed, is of no concern.
void remove_file_quietly(const std::string& path) {
    if (file_exists(path))
        QFile::remove(QString::fromStdString(path));
}

}  // namespace

void App::_on_fatal(const UiEvent& event) {
    _services.dialogs->error(root, "Erro", "Falha ao iniciar TTS: " + event.error.value_or(""));
    status_var.set("Falha ao iniciar TTS");
    // Only the local provider depends on the engine: the online providers stay usable.
    _local_engine_down = true;
    _apply_local_engine_lock();
}

void App::_on_google_preview(const UiEvent& event) {
    const std::string request_id = event.request_id.value_or("");
    const bool had_record = event.request_id && _pending_previews.erase(request_id) > 0;
    _set_busy(false);
    if (!had_record)
        return;
    const std::string temp_path = event.temp_path.value_or("");
    if (!file_exists(temp_path))
        return;
    _play_audio(temp_path);
    _schedule_preview_cleanup(temp_path);
    status_var.set("OK");
}

void App::_on_saved(const UiEvent& event) {
    const bool ok = event.ok.value_or(false);
    const std::string temp_path = event.temp_path.value_or("");

    if (event.request_id) {
        const auto preview = _pending_previews.find(*event.request_id);
        if (preview != _pending_previews.end()) {
            const std::string record_temp = preview->second.temp_path;
            _pending_previews.erase(preview);
            _set_busy(false);
            if (!ok) {
                // A refused request's file would otherwise stay in the temporary folder.
                remove_file_quietly(record_temp);
                status_var.set(event.error.value_or("Falha ao gerar áudio"));
                return;
            }
            _play_audio(temp_path);
            _schedule_preview_cleanup(temp_path);
            status_var.set("OK");
            return;
        }
    }

    std::optional<PendingSave> save;
    if (event.request_id) {
        const auto found = _pending_saves.find(*event.request_id);
        if (found != _pending_saves.end()) {
            save = found->second;
            _pending_saves.erase(found);
        }
    }
    _set_busy(false);
    if (!save) {
        status_var.set("OK");
        return;
    }
    if (!ok) {
        remove_file_quietly(save->temp_path);
        status_var.set(event.error.value_or("Falha ao gerar WAV"));
        return;
    }
    try {
        convert_wav_pcm16_mono(temp_path, save->dest_path, save->target_rate, save->normalize);
        status_var.set("Gerado: " + save->dest_path);
    } catch (const std::exception& e) {
        status_var.set(std::string("Falha ao converter: ") + e.what());
    } catch (...) {
        status_var.set("Falha ao converter: ");
    }
    remove_file_quietly(temp_path);
}

void App::_on_error(const UiEvent& event) {
    _set_busy(false);
    if (event.request_id) {
        const auto save = _pending_saves.find(*event.request_id);
        if (save != _pending_saves.end()) {
            const std::string temp_path = save->second.temp_path;
            _pending_saves.erase(save);
            remove_file_quietly(temp_path);
        }
        const auto preview = _pending_previews.find(*event.request_id);
        if (preview != _pending_previews.end()) {
            const std::string temp_path = preview->second.temp_path;
            _pending_previews.erase(preview);
            remove_file_quietly(temp_path);
        }
    }
    status_var.set(event.error.value_or("Erro"));
}

void App::_play_audio(const std::string& path) {
    if (!file_exists(path))
        return;
    const auto open_with_shell = [this, &path] {
        try {
            _services.shell->open(path);
        } catch (...) {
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
    QTimer::singleShot(_services.preview_cleanup_ms, this, [path] { remove_file_quietly(path); });
}

}  // namespace vozelim
