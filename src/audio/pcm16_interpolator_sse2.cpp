#include <emmintrin.h>

#include <cstring>

#include "audio/pcm16_interpolator.h"

// SSE2 is part of every x86-64 processor.
//
// With weight = high × 4096 + low and d = b − a, the scalar result
// (a × 2^24 + d × weight + 2^(shift − 1)) >> shift, where shift = 24 + Channels − 1, equals
// (a × (4096 − high) + b × high + 2^(s − 1) + ((d × low) >> 12)) >> s with s = shift − 12:
// the first form's lower 12 bits are d × low's, so dropping them first changes nothing.
// For stereo, a and b are the sums of two samples, which pmaddwd adds on the way.

namespace vozelim {
namespace {

constexpr int kHalfBits = 12;
constexpr int kHalf = 1 << kHalfBits;

__m128i load_pair(const std::uint8_t* p, int bytes) {
    if (bytes == 8) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
    std::int32_t pair = 0;
    std::memcpy(&pair, p, sizeof pair);
    return _mm_cvtsi32_si128(pair);
}

// Lanes 0 + 1 and 2 + 3 of x, then of y.
__m128i add_lane_pairs(__m128i x, __m128i y) {
    const __m128 fx = _mm_castsi128_ps(x);
    const __m128 fy = _mm_castsi128_ps(y);
    const __m128 even = _mm_shuffle_ps(fx, fy, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 odd = _mm_shuffle_ps(fx, fy, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_epi32(_mm_castps_si128(even), _mm_castps_si128(odd));
}

__m128i load128(const std::int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

template <int Channels>
Pcm16Interpolator<Channels>::Pcm16Interpolator(const std::vector<ResamplePhase>& phases)
    : _phases(phases) {
    _high.reserve(phases.size() * 2 * Channels);
    _low.reserve(phases.size() * 2 * Channels);
    for (const ResamplePhase& phase : phases) {
        const int high = phase.weight >> kHalfBits;
        const int low = phase.weight & (kHalf - 1);
        _high.insert(_high.end(), Channels, static_cast<std::int16_t>(kHalf - high));
        _high.insert(_high.end(), Channels, static_cast<std::int16_t>(high));
        _low.insert(_low.end(), Channels, static_cast<std::int16_t>(-low));
        _low.insert(_low.end(), Channels, static_cast<std::int16_t>(low));
    }
}

template <int Channels>
std::size_t Pcm16Interpolator<Channels>::run(const std::uint8_t* frames, std::int64_t period_slot,
                                             std::size_t first, std::size_t count,
                                             std::int16_t* out) const {
    constexpr int kFrameSize = 2 * Channels;
    constexpr int kShift = kWeightBits + Channels - 1 - kHalfBits;
    const __m128i rounding = _mm_set1_epi32(1 << (kShift - 1));
    const ResamplePhase* const phase = _phases.data() + first;
    const std::int16_t* high = _high.data() + first * 2 * Channels;
    const std::int16_t* low = _low.data() + first * 2 * Channels;
    const std::size_t done = count - count % 4;
    for (std::size_t i = 0; i < done; i += 4) {
        __m128i pairs[4];
        for (int k = 0; k < 4; ++k) {
            const std::int64_t slot = period_slot + static_cast<std::int64_t>(phase[i + k].frame);
            pairs[k] = load_pair(frames + slot * kFrameSize, 2 * kFrameSize);
        }
        __m128i near;
        __m128i apart;
        if constexpr (Channels == 2) {
            // Two outputs' frame pairs per register: pmaddwd leaves a × c0 and b × c1 side
            // by side, and they are added in a second step.
            const __m128i x = _mm_unpacklo_epi64(pairs[0], pairs[1]);
            const __m128i y = _mm_unpacklo_epi64(pairs[2], pairs[3]);
            near = add_lane_pairs(_mm_madd_epi16(x, load128(high)),
                                  _mm_madd_epi16(y, load128(high + 8)));
            apart = add_lane_pairs(_mm_madd_epi16(x, load128(low)),
                                   _mm_madd_epi16(y, load128(low + 8)));
        } else {
            const __m128i x = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pairs[0], pairs[1]),
                                                 _mm_unpacklo_epi32(pairs[2], pairs[3]));
            near = _mm_madd_epi16(x, load128(high));
            apart = _mm_madd_epi16(x, load128(low));
        }
        const __m128i sum =
            _mm_add_epi32(_mm_add_epi32(near, rounding), _mm_srai_epi32(apart, kHalfBits));
        const __m128i samples = _mm_srai_epi32(sum, kShift);
        // Every result lies within the 16-bit range, so packing does not saturate.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(samples, samples));
        high += 8 * Channels;
        low += 8 * Channels;
    }
    return done;
}

template class Pcm16Interpolator<1>;
template class Pcm16Interpolator<2>;

}  // namespace vozelim
