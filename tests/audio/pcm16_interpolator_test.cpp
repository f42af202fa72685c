#include "audio/pcm16_interpolator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <numeric>
#include <random>
#include <vector>

namespace vozelim {
namespace {

// Weights at the edges of both 12-bit halves, and many others at random: a result that
// rounds the wrong way shows only at a few combinations of weight and samples.
std::vector<ResamplePhase> test_phases(std::size_t frames) {
    const std::int32_t edges[] = {0, 1, 4095, 4096, 4097, 1 << 23, (1 << 24) - 4096, (1 << 24) - 1};
    std::mt19937 random(7);
    std::vector<ResamplePhase> phases;
    for (std::size_t k = 0; k < 40000; ++k) {
        const std::int32_t weight =
            k < std::size(edges) ? edges[k] : static_cast<std::int32_t>(random() % (1u << 24));
        phases.push_back({random() % (frames - 1), weight});
    }
    return phases;
}

// Full-scale values of both signs next to each other, where a rounding slip shows most.
std::vector<std::uint8_t> test_frames(std::size_t samples) {
    const std::int16_t edges[] = {-32768, 32767, -32767, 0, 1, -1, 32767, -32768};
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::uint16_t>(i < 64 ? edges[i % std::size(edges)]
                                                             : static_cast<std::int16_t>(random()));
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

int sample(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return static_cast<std::int16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

template <int Channels>
void expect_same_as_scalar() {
    constexpr std::size_t kFrames = 5000;
    constexpr std::int64_t kSlot = 3;  // the period starts a few frames into the block
    const std::vector<std::uint8_t> frames = test_frames((kFrames + kSlot) * Channels);
    const std::vector<ResamplePhase> phases = test_phases(kFrames);
    const Pcm16Interpolator<Channels> interpolator(phases);

    // Runs of many lengths from several starts, so that unaligned starts and the part left
    // to the caller are covered too, and one run over every phase.
    std::vector<std::size_t> counts(41);
    std::iota(counts.begin(), counts.end(), 0);
    counts.push_back(phases.size() - 8);
    for (std::size_t first = 0; first < 8; ++first) {
        for (const std::size_t count : counts) {
            std::vector<std::int16_t> out(count + 1, 12345);
            const std::size_t done =
                interpolator.run(frames.data(), kSlot, first, count, out.data());
            ASSERT_LE(done, count);
            ASSERT_EQ(done % 4, 0u);
            for (std::size_t i = 0; i < done; ++i) {
                const ResamplePhase& at = phases[first + i];
                const std::size_t frame = static_cast<std::size_t>(kSlot) + at.frame;
                int a = 0;
                int b = 0;
                for (int ch = 0; ch < Channels; ++ch) {
                    a += sample(frames, frame * Channels + ch);
                    b += sample(frames, (frame + 1) * Channels + ch);
                }
                ASSERT_EQ(out[i], interpolate<Channels>(a, b, at.weight))
                    << "phase " << first + i << " weight " << at.weight;
            }
            for (std::size_t i = done; i < out.size(); ++i) {
                ASSERT_EQ(out[i], 12345) << "wrote past its own outputs";
            }
        }
    }
}

TEST(Pcm16Interpolator, MonoEqualsTheScalarInterpolation) {
    expect_same_as_scalar<1>();
}

TEST(Pcm16Interpolator, StereoEqualsTheScalarInterpolation) {
    expect_same_as_scalar<2>();
}

}  // namespace
}  // namespace vozelim
