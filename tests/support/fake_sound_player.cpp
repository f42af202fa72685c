/*
 * Records stop and play requests in the shared log, then throws when the log's fail flag for that
 * call is set.
 */
#include "support/fake_sound_player.h"

#include <stdexcept>

namespace vozelim::test {

FakeSoundPlayer::FakeSoundPlayer(std::shared_ptr<FakePlatformLog> log) : _log(std::move(log)) {}

void FakeSoundPlayer::stop() {
    _log->calls.push_back("stop");
    // The call is logged first, so a failed one still appears in the record.
    if (_log->fail_stop)
        throw std::runtime_error("no sound device");
}

void FakeSoundPlayer::play_async(const std::string& path) {
    _log->calls.push_back("play:" + path);
    if (_log->fail_play)
        throw std::runtime_error("cannot play");
}

}  // namespace vozelim::test
