#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vozelim {

struct DecodedAudio {
    int channels = 0;
    int sample_rate = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// Why the MP3 decoder cannot be used in this process, or nothing when it can.
// Computed once, at first use.
std::optional<std::string> mp3_decoder_load_failure();

// Decodes a whole MP3 file into interleaved signed 16-bit samples, keeping its channel
// count and sample rate. Throws std::runtime_error with a description.
DecodedAudio decode_mp3_file(const std::string& path);

}  // namespace vozelim
