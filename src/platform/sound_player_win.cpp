/*
 * A Windows SoundPlayer built on PlaySoundW, where each call either succeeds or throws a
 * Portuguese text.
 */
#include "platform/sound_player.h"

#include <windows.h>

#include <mmsystem.h>

#include <stdexcept>

#include "common/wide_text_win.h"
#include "platform/playable_wav.h"

namespace vozelim {
namespace {

class WinSoundPlayer : public SoundPlayer {
  public:
    void stop() override {
        // A null sound with SND_PURGE stops this process's asynchronous sound.
        if (!PlaySoundW(nullptr, nullptr, SND_PURGE))
            throw std::runtime_error("Não foi possível parar o som");
    }

    void play_async(const std::string& path) override {
        // An asynchronous PlaySoundW returns before it opens the file.
        require_readable_wav(path);
        // SND_NODEFAULT keeps an unplayable file from sounding the system default, and SND_ASYNC
        // lets a new sound replace one still playing.
        if (!PlaySoundW(to_wide_lenient(path).c_str(), nullptr,
                        SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
            throw std::runtime_error("Não foi possível tocar o som");
    }
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player() {
    return std::make_unique<WinSoundPlayer>();
}

}  // namespace vozelim
