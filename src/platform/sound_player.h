#pragma once

#include <memory>
#include <string>

namespace vozelim {

// Plays WAV files for previews. Paths are UTF-8.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Ends any sound this program started. Throws std::runtime_error on failure.
    virtual void stop() = 0;
    // Starts playing a WAV file and returns at once; a new sound replaces one still
    // playing. Throws std::runtime_error when the sound cannot be started.
    virtual void play_async(const std::string& path) = 0;
};

// The platform's player (PlaySound on Windows, Qt Multimedia elsewhere). On Qt platforms
// it must be created and used on the GUI thread.
std::unique_ptr<SoundPlayer> make_sound_player();

}  // namespace vozelim
