#include "audio/band_limited_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/frame_layout.h"
#include "audio/read_ahead.h"

namespace vozelim {

struct BandLimitedResampler::Soxr {
    soxr_t handle = nullptr;
    ~Soxr() { soxr_delete(handle); }
};

namespace {

// The output handed on at a time.
constexpr std::size_t kOutputBlock = 64 * 1024;

// libsoxr tells its failures only in English words of its own. The rates and the format are
// checked before it is called: what is left is a failure inside it.
[[noreturn]] void fail(soxr_error_t) {
    throw WavError("Falha ao reamostrar: erro interno da libsoxr");
}

}  // namespace

std::uint64_t resampled_length(std::uint64_t input_frames, int source_rate, int target_rate) {
    const auto source = static_cast<std::uint64_t>(source_rate);
    return (input_frames * static_cast<std::uint64_t>(target_rate) + source / 2) / source;
}

BandLimitedResampler::BandLimitedResampler(int source_rate, int target_rate,
                                           std::uint64_t input_frames, FloatSink sink)
    : _soxr(std::make_unique<Soxr>()),
      _sink(std::move(sink)),
      _out(new float[kOutputBlock]),
      _out_size(resampled_length(input_frames, source_rate, target_rate)) {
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
        const auto room =
            static_cast<std::size_t>(std::min<std::uint64_t>(kOutputBlock, _out_size - _produced));
        const soxr_error_t error =
            soxr_process(_soxr->handle, samples, count, samples != nullptr ? &taken : nullptr,
                         _out.get(), room, &made);
        if (error != nullptr) {
            fail(error);
        }
        if (made > 0) {
            _sink(_out.get(), made);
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
    while (_produced < _out_size) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kOutputBlock, _out_size - _produced));
        std::fill(_out.get(), _out.get() + count, 0.0f);
        _sink(_out.get(), count);
        _produced += count;
    }
}

namespace {

// Input is read in blocks of this size, so that memory stays flat however long it is.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Widens and mixes `count` frames into one float sample each.
template <int Width, int Channels>
void mix_to_float(const std::uint8_t* frames, std::size_t count, float* out) {
    constexpr float kMix = Channels == 2 ? 0.5f : 1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(channel_sum<Width, Channels>(frames)) * kMix;
        frames += Width * Channels;
    }
}

template <int Width, int Channels>
void resample_band_limited(WavReader& reader, int target_rate, const FloatSink& sink) {
    constexpr std::size_t kFrameSize = Width * Channels;
    // A short source is read in one block no larger than itself.
    const auto block_frames = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(reader.frame_count(), 1, kBlockBytes / kFrameSize));
    std::vector<std::uint8_t> block(block_frames * kFrameSize);
    const int source_rate = reader.format().sample_rate;
    if (source_rate == target_rate) {
        std::vector<float> mixed(block_frames);
        while (const std::size_t frames = reader.read_frames(block.data(), block_frames)) {
            mix_to_float<Width, Channels>(block.data(), frames, mixed.data());
            sink(mixed.data(), frames);
        }
        return;
    }
    BandLimitedResampler resampler(source_rate, target_rate, reader.frame_count(), sink);
    // Read ahead on a thread from a few blocks on: a clip of a few seconds is read sooner
    // than a thread is started.
    constexpr std::uint64_t kBlocksWorthAThread = 4;
    ReadAhead mixed(
        block_frames,
        [&](float* samples) {
            const std::size_t frames = reader.read_frames(block.data(), block_frames);
            mix_to_float<Width, Channels>(block.data(), frames, samples);
            return frames;
        },
        reader.frame_count() > kBlocksWorthAThread * block_frames);
    for (ReadAhead::Block next = mixed.next(); next.count > 0; next = mixed.next()) {
        resampler.push(next.samples, next.count);
    }
    resampler.finish();
}

}  // namespace

void resample_band_limited(WavReader& source, int target_rate, const FloatSink& sink) {
    with_frame_layout(source.format(), [&](auto width, auto channels) {
        resample_band_limited<decltype(width)::value, decltype(channels)::value>(source,
                                                                                 target_rate, sink);
    });
}

}  // namespace vozelim
