#include "audio/band_limited_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <string>

#include "audio/wav_io.h"

namespace vozelim {

struct BandLimitedResampler::Soxr {
    soxr_t handle = nullptr;
    ~Soxr() { soxr_delete(handle); }
};

namespace {

[[noreturn]] void fail(soxr_error_t error) {
    throw WavError(std::string("Falha ao reamostrar: ") + soxr_strerror(error));
}

}  // namespace

std::uint64_t resampled_length(std::uint64_t input_frames, int source_rate, int target_rate) {
    const auto source = static_cast<std::uint64_t>(source_rate);
    return (input_frames * static_cast<std::uint64_t>(target_rate) + source / 2) / source;
}

BandLimitedResampler::BandLimitedResampler(int source_rate, int target_rate,
                                           std::uint64_t input_frames, float* out)
    : _soxr(std::make_unique<Soxr>()),
      _out(out),
      _out_size(
          static_cast<std::size_t>(resampled_length(input_frames, source_rate, target_rate))) {
    // Asked for by name: the one-shot call of libsoxr would default to its low quality.
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // One thread, so that the same input always gives the same output.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    _soxr->handle = soxr_create(source_rate, target_rate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr) {
        fail(error);
    }
}

BandLimitedResampler::~BandLimitedResampler() = default;

void BandLimitedResampler::_process(const float* samples, std::size_t count) {
    // libsoxr takes only as much input as the room left for output can answer for; once the
    // output is complete, the rest of the input is beyond its end (and libsoxr is not asked
    // to write into no room at all, which it does not take).
    while (_produced < _out_size) {
        std::size_t taken = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            soxr_process(_soxr->handle, samples, count, samples != nullptr ? &taken : nullptr,
                         _out + _produced, _out_size - _produced, &made);
        if (error != nullptr) {
            fail(error);
        }
        _produced += made;
        if (samples != nullptr) {
            samples += taken;
            count -= taken;
            if (count == 0 || (taken == 0 && made == 0)) {
                return;
            }
        } else if (made == 0) {
            return;
        }
    }
}

void BandLimitedResampler::push(const float* samples, std::size_t count) {
    if (count > 0) {
        _process(samples, count);
    }
}

void BandLimitedResampler::finish() {
    // No input: libsoxr then puts out what its filter still holds.
    _process(nullptr, 0);
    // A shorter output than the count is padded with silence.
    std::fill(_out + _produced, _out + _out_size, 0.0f);
    _produced = _out_size;
}

}  // namespace vozelim
