#pragma once

#include <cstdint>
#include <type_traits>

#include "audio/wav_io.h"

namespace vozelim {

// Widens one sample to 16 bits: 8-bit WAV samples are unsigned, wider ones keep their
// upper 16 bits.
template <int Width>
int widen(const std::uint8_t* p) {
    if constexpr (Width == 1) {
        return (p[0] - 128) * 256;
    } else {
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(p[Width - 2] | (p[Width - 1] << 8)));
    }
}

// The sum of a frame's channels; halved for stereo, it is the mix 0.5 × left + 0.5 × right.
template <int Width, int Channels>
int channel_sum(const std::uint8_t* frame) {
    if constexpr (Channels == 1) {
        return widen<Width>(frame);
    } else {
        return widen<Width>(frame) + widen<Width>(frame + Width);
    }
}

// Calls `f(width, channels)` with the source's sample width (1 to 4) and channel count (1 or
// 2) as std::integral_constant values, so that each layout gets a loop of its own.
template <typename F>
void with_frame_layout(const WavFormat& format, F&& f) {
    const auto channels = [&](auto width) {
        if (format.channels == 1) {
            f(width, std::integral_constant<int, 1>{});
        } else {
            f(width, std::integral_constant<int, 2>{});
        }
    };
    switch (format.sample_width) {
        case 1:
            return channels(std::integral_constant<int, 1>{});
        case 2:
            return channels(std::integral_constant<int, 2>{});
        case 3:
            return channels(std::integral_constant<int, 3>{});
        default:
            return channels(std::integral_constant<int, 4>{});
    }
}

}  // namespace vozelim
