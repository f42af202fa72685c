#include "platform/sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <stdexcept>

#include "platform/playable_wav.h"

namespace vozelim {
namespace {

// QSoundEffect plays WAV through the system's sound server and needs no media framework.
// It reports failures only later, through its status, so what can be checked beforehand is
// checked here, letting the caller fall back to another player.
class QtSoundPlayer : public SoundPlayer {
  public:
    void stop() override { _effect.reset(); }

    void play_async(const std::string& path) override {
        if (QMediaDevices::audioOutputs().isEmpty())
            throw std::runtime_error("Nenhuma saída de som disponível");
        require_readable_wav(path);
        const QString file_name = QString::fromStdString(path);
        // A fresh effect per sound: the old one stops as it goes.
        _effect = std::make_unique<QSoundEffect>();
        _effect->setSource(QUrl::fromLocalFile(file_name));
        _effect->play();
    }

  private:
    std::unique_ptr<QSoundEffect> _effect;
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player() {
    return std::make_unique<QtSoundPlayer>();
}

}  // namespace vozelim
