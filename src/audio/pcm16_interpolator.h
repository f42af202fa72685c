#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vozelim {

// Interpolation weights are fractions in this many bits: fine enough that every result is
// within rounding of the exact one, and whole-number arithmetic keeps the loop fast.
constexpr int kWeightBits = 24;

// One output position of a resampling period.
struct ResamplePhase {
    std::uint64_t frame;  // the frame before the position, counted from the period's first
    std::int32_t weight;  // the fraction of the way from that frame to the next, in kWeightBits
};

// The sample between frame sums a and b at `weight`, mixed down from `Channels` and rounded
// to the nearest whole value (halves up). It always lies within the 16-bit range.
template <int Channels>
int interpolate(int a, int b, std::int64_t weight) {
    constexpr int kShift = kWeightBits + (Channels == 2 ? 1 : 0);
    // A multiplication, since shifting a negative value left is undefined in C++17.
    const std::int64_t value =
        std::int64_t{a} * (std::int64_t{1} << kWeightBits) + (b - a) * weight;
    return static_cast<int>((value + (std::int64_t{1} << (kShift - 1))) >> kShift);
}

// Resamples 16-bit frames of `Channels` channels four outputs at a time, with the
// processor's vector instructions where it has them (a build for a processor without them
// leaves every output to the caller). The results equal interpolate()'s exactly.
template <int Channels>
class Pcm16Interpolator {
  public:
    explicit Pcm16Interpolator(const std::vector<ResamplePhase>& phases);

    // Writes the outputs of phases [first, first + count) of the period whose first frame is
    // frame `period_slot` of `frames`, from the start; returns how many it wrote, a multiple
    // of 4. The caller computes the rest.
    std::size_t run(const std::uint8_t* frames, std::int64_t period_slot, std::size_t first,
                    std::size_t count, std::int16_t* out) const;

  private:
    const std::vector<ResamplePhase>& _phases;
    // Each weight split into 12-bit halves, so that every product fits 16 × 16 → 32 bits:
    // per phase `Channels` copies of 4096 − high then of high, and of −low then of low.
    std::vector<std::int16_t> _high;
    std::vector<std::int16_t> _low;
};

}  // namespace vozelim
