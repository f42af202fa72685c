#pragma once

// Tones made by the tests, and the level of one frequency in a run of samples.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/temp_folder.h"
#include "support/wav_builder.h"

namespace vozelim::test {

inline constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++

struct Tone {
    double hz;
    double amplitude;
};

// `frames` samples at `rate` of the sum of `tones` plus `offset`, as real values.
inline std::vector<double> tone_values(int rate, std::size_t frames, const std::vector<Tone>& tones,
                                       double offset = 0) {
    std::vector<double> out(frames, offset);
    for (std::size_t i = 0; i < frames; ++i) {
        for (const Tone& tone : tones) {
            out[i] += tone.amplitude * std::sin(2 * kPi * tone.hz * static_cast<double>(i) / rate);
        }
    }
    return out;
}

// A 16-bit mono WAV file of those values, rounded.
inline Bytes tone_wav(int rate, const std::vector<double>& values) {
    Bytes data;
    for (const double v : values) {
        append_le(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))), 2);
    }
    return pcm_wav(1, 2, rate, data);
}

// The samples of a 16-bit mono file as the writer lays it out: after the 44-byte header.
inline std::vector<double> samples_of(const Bytes& file) {
    std::vector<double> out;
    for (std::size_t i = 44; i + 1 < file.size(); i += 2) {
        out.push_back(static_cast<std::int16_t>(file[i] | (file[i + 1] << 8)));
    }
    return out;
}

// The amplitude of the `hz` component of samples [begin, begin + count) at `rate`: exact
// for a tone when the run holds a whole number of its periods.
inline double amplitude_at(const std::vector<double>& samples, int rate, double hz,
                           std::size_t begin, std::size_t count) {
    double re = 0;
    double im = 0;
    for (std::size_t i = begin; i < begin + count; ++i) {
        const double phase = 2 * kPi * hz * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(count);
}

inline double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

// Where a tone of `hz` lands when sampled at `rate`: folded into 0 to rate / 2.
inline double folded(double hz, int rate) {
    const double f = std::fmod(hz, rate);
    return f > rate / 2.0 ? rate - f : f;
}

}  // namespace vozelim::test
