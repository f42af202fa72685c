#pragma once

#include <array>
#include <string>

namespace vozelim {

struct AudioProfile {
    std::string key;
    std::string label;
    int sample_rate;

    bool operator==(const AudioProfile& o) const {
        return key == o.key && label == o.label && sample_rate == o.sample_rate;
    }
    bool operator!=(const AudioProfile& o) const { return !(*this == o); }
};

// The first row is the default wherever a profile cannot be found.
extern const std::array<AudioProfile, 3> AUDIO_PROFILES;

}  // namespace vozelim
