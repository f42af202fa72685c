#pragma once

#include <string>

namespace vozelim {

// Throws std::runtime_error unless `path` (UTF-8) can be read and begins like a WAV file.
// Neither platform's player reports such failures when it is asked to play, only later
// or never, so they are checked first.
void require_readable_wav(const std::string& path);

}  // namespace vozelim
