#pragma once

#include <cstdint>
#include <vector>

namespace vozelim {

// Speech as an engine hands it over in memory: 16-bit mono samples in the machine's own
// byte order.
struct SpokenAudio {
    int sample_rate = 0;
    std::vector<std::int16_t> samples;
};

}  // namespace vozelim
