/*
 * Estimates from byte count and speaking rate whether a text's speech would overflow a WAV file at
 * the highest sample rate. It returns a refusal when it would.
 */
#include "session/speech_length.h"

#include <algorithm>

namespace vozelim {
namespace {

constexpr double kSecondsPerByte = 0.1;  // at kUsualRate
constexpr double kUsualRate = 180;
constexpr double kHighestSampleRate = 24000;
constexpr double kMaxWavSampleBytes = 4294967295.0 - 36;

}  // namespace

std::optional<std::string> speech_too_long_for_wav(std::size_t text_bytes,
                                                   long long words_per_minute) {
    const double rate = static_cast<double>(std::max<long long>(words_per_minute, 1));
    // For 1000 bytes at 90 words per minute: 1000 × 0.1 × 180 / 90 = 200 seconds, then 200 × 24000
    // × 2 = 9.6 million bytes, well within the limit.
    const double seconds = static_cast<double>(text_bytes) * kSecondsPerByte * kUsualRate / rate;
    if (seconds * kHighestSampleRate * 2 <= kMaxWavSampleBytes)
        return std::nullopt;
    return "Texto longo demais: a fala passaria do limite de um arquivo WAV (4 GiB, cerca de "
           "24 horas de áudio)";
}

}  // namespace vozelim
