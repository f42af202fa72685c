#pragma once

#include <string>
#include <vector>

namespace vozelim::test {

// One ordered record of what the fake player and the fake shell were asked to do
// ("stop", "play:{path}", "open:{path}"), and how they answer.
struct FakePlatformLog {
    std::vector<std::string> calls;
    bool fail_stop = false;
    bool fail_play = false;
    bool shell_opens = false;
};

}  // namespace vozelim::test
