#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>

#include "platform/shell.h"
#include "platform/sound_player.h"

namespace vozelim {
namespace {

TEST(Shell, WindowsSettingsPagesAreNotOpenable) {
    const auto shell = make_shell();
    for (const char* page :
         {"ms-settings:speech", "ms-settings:regionlanguage", "MS-Settings:optionalfeatures"})
        EXPECT_FALSE(shell->open(page)) << page;
}

// The window falls back to the shell when the player cannot start a sound, so the player
// must say so at once rather than fail silently later.
TEST(SoundPlayer, RefusesWhatItCannotPlay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string not_wav = dir.filePath("som.wav").toStdString();
    std::ofstream(not_wav) << "ID3 isto não é um WAV";
    const auto player = make_sound_player();
    EXPECT_THROW(player->play_async(dir.filePath("ausente.wav").toStdString()), std::runtime_error);
    EXPECT_THROW(player->play_async(not_wav), std::runtime_error);
    EXPECT_NO_THROW(player->stop());
}

}  // namespace
}  // namespace vozelim
