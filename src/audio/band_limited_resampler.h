#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vozelim {

// Resamples one channel with libsoxr at its high quality: 20-bit precision, pass band to
// about 91 % of the lower Nyquist frequency, linear phase. It is fed in blocks, so that the
// input never has to be held whole.
class BandLimitedResampler {
  public:
    // For `input_frames` frames at `source_rate`, written into `out`, which has room for
    // resampled_length(input_frames, source_rate, target_rate) samples and need not be
    // initialised: finish() fills it. Throws WavError when libsoxr refuses.
    BandLimitedResampler(int source_rate, int target_rate, std::uint64_t input_frames, float* out);
    ~BandLimitedResampler();
    BandLimitedResampler(const BandLimitedResampler&) = delete;
    BandLimitedResampler& operator=(const BandLimitedResampler&) = delete;

    // Resamples the next `count` input samples. Throws WavError.
    void push(const float* samples, std::size_t count);

    // How many output samples are written so far.
    std::size_t produced() const { return _produced; }

    // Flushes the filter, which completes the output: round(input_frames × target / source)
    // samples, starting where the input starts (the filter's delay is taken out).
    void finish();

  private:
    struct Soxr;
    void _process(const float* samples, std::size_t count);

    std::unique_ptr<Soxr> _soxr;
    float* _out;
    std::size_t _out_size = 0;
    std::size_t _produced = 0;
};

// How many samples resampling `input_frames` from `source_rate` to `target_rate` gives:
// round(input_frames × target_rate / source_rate).
std::uint64_t resampled_length(std::uint64_t input_frames, int source_rate, int target_rate);

}  // namespace vozelim
