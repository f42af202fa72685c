#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/wav_reader.h"

namespace vozelim {

// Takes each run of samples as it is made, and may change them in place; the run is valid
// during the call.
using FloatSink = std::function<void(float* samples, std::size_t count)>;

// Resamples one channel with libsoxr at its high quality: 20-bit precision, pass band to
// about 91 % of the lower Nyquist frequency, linear phase. It is fed in blocks and hands its
// output on in blocks, so that neither is ever held whole.
class BandLimitedResampler {
  public:
    // For `input_frames` frames at `source_rate`, handed to `sink` as they are made. Throws
    // WavError when libsoxr refuses.
    BandLimitedResampler(int source_rate, int target_rate, std::uint64_t input_frames,
                         FloatSink sink);
    ~BandLimitedResampler();
    BandLimitedResampler(const BandLimitedResampler&) = delete;
    BandLimitedResampler& operator=(const BandLimitedResampler&) = delete;

    // Resamples the next `count` input samples. Throws WavError.
    void push(const float* samples, std::size_t count);

    // How many output samples are handed on so far.
    std::uint64_t produced() const { return _produced; }

    // Flushes the filter, which completes the output: round(input_frames × target / source)
    // samples, starting where the input starts (the filter's delay is taken out).
    void finish();

  private:
    struct Soxr;
    void _process(const float* samples, std::size_t count);

    std::unique_ptr<Soxr> _soxr;
    FloatSink _sink;
    // Left uninitialised: libsoxr writes each sample before it is handed on.
    std::unique_ptr<float[]> _out;
    std::uint64_t _out_size = 0;
    std::uint64_t _produced = 0;
};

// How many samples resampling `input_frames` from `source_rate` to `target_rate` gives:
// round(input_frames × target_rate / source_rate).
std::uint64_t resampled_length(std::uint64_t input_frames, int source_rate, int target_rate);

// Widens and mixes the whole source and resamples it band-limited, in floating point so
// that nothing is rounded or clipped before normalisation, handing the mono samples to
// `sink` in runs as the source is read. Equal rates are not resampled at all.
void resample_band_limited(WavReader& source, int target_rate, const FloatSink& sink);

}  // namespace vozelim
