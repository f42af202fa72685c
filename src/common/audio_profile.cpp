/*
 * Three output profiles, each a key, a label and a sample rate in hertz.
 */
#include "common/audio_profile.h"

namespace vozelim {

const std::array<AudioProfile, 3> AUDIO_PROFILES = {{
    {"normal_22k", "Normal (22050 Hz)", 22050},
    {"echolink", "EchoLink (8000 Hz)", 8000},
    {"svxlink", "SVXLink (16000 Hz)", 16000},
}};

}  // namespace vozelim
