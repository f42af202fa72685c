/*
 * A SoundPlayer that only records into a FakePlatformLog, shared with the test and the fake shell,
 * where failures and call order are scripted.
 */
#pragma once

#include <memory>

#include "platform/sound_player.h"
#include "support/fake_platform_log.h"

namespace vozelim::test {

class FakeSoundPlayer : public SoundPlayer {
  public:
    explicit FakeSoundPlayer(std::shared_ptr<FakePlatformLog> log);
    void stop() override;
    void play_async(const std::string& path) override;

  private:
    std::shared_ptr<FakePlatformLog> _log;
};

}  // namespace vozelim::test
