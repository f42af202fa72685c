#include "audio/wav_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "audio/band_limited_resampler.h"
#include "audio/large_pages.h"
#include "audio/pcm16_interpolator.h"
#include "audio/radio_filter.h"
#include "audio/read_ahead.h"
#include "audio/wav_io.h"
#include "audio/wav_reader.h"
#include "common/little_endian.h"

namespace vozelim {
namespace {

// Input is read in blocks of this size, so that memory stays flat however long the file is.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;
// Far above any output profile; it bounds the table of resampling phases, which can hold
// one entry per output sample of a second.
constexpr int kMaxTargetRate = 384000;
// Source rates outside these are no speech file: a very low one would make the output
// (and the memory that holds it) many times larger than the input.
constexpr int kMinSourceRate = 4000;
constexpr int kMaxSourceRate = 384000;

// The frames of one block; a short file is read in one block no larger than itself, since
// clearing a whole block's pages would cost more than converting a short clip.
std::size_t block_frames_for(const WavReader& reader, std::size_t frame_size) {
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(reader.frame_count(), 1, kBlockBytes / frame_size));
}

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

// Output sample m lies at input position m × source_rate / target_rate. With
// g = gcd(source_rate, target_rate), the positions repeat their pattern every
// target_rate / g outputs, which span source_rate / g frames: each phase of that pattern is
// worked out once, exactly, and the outputs then walk it. A short pattern is repeated
// until the period holds at least kMinPhases, so that the loop over a period runs long
// enough to pay for itself.
constexpr std::uint64_t kMinPhases = 256;

struct Phases {
    std::uint64_t period_frames = 0;
    std::vector<ResamplePhase> phase;  // frame k is ⌊k × source_rate / target_rate⌋
};

Phases phases_for(std::uint64_t source_rate, std::uint64_t target_rate) {
    const std::uint64_t g = std::gcd(source_rate, target_rate);
    const std::uint64_t repeats = (kMinPhases + target_rate / g - 1) / (target_rate / g);
    Phases phases;
    phases.period_frames = source_rate / g * repeats;
    phases.phase.resize(target_rate / g * repeats);
    for (std::uint64_t k = 0; k < phases.phase.size(); ++k) {
        const std::uint64_t position = k * source_rate;
        phases.phase[k] = {
            position / target_rate,
            static_cast<std::int32_t>(((position % target_rate) << kWeightBits) / target_rate)};
    }
    return phases;
}

// The mono samples at the target rate, held whole until they are written, and their peak:
// the largest absolute value.
struct MonoSamples {
    std::vector<std::int16_t> data;
    int peak = 0;
};

// The peak of a run of samples, found while they are still in the cache. Kept apart from
// the resampling loop, and in 16-bit values, so that the compiler can work on many samples
// at once.
int peak_of(const std::int16_t* begin, const std::int16_t* end) {
    std::int16_t low = 0;
    std::int16_t high = 0;
    for (const std::int16_t* sample = begin; sample != end; ++sample) {
        low = std::min(low, *sample);
        high = std::max(high, *sample);
    }
    return std::max(int{high}, -int{low});
}

// Only the two input frames around each output position are widened and mixed. Slot 0 of
// the block holds the last frame of the block before, so that a position between two
// blocks needs no special case.
template <int Width, int Channels>
void resample(WavReader& reader, std::uint64_t source_rate, std::uint64_t target_rate,
              MonoSamples& out) {
    constexpr std::size_t kFrameSize = Width * Channels;
    const std::size_t block_frames = block_frames_for(reader, kFrameSize);
    std::vector<std::uint8_t> block((block_frames + 1) * kFrameSize);
    const Phases phases = phases_for(source_rate, target_rate);
    const std::size_t period_length = phases.phase.size();
    std::optional<Pcm16Interpolator<Channels>> vector_runs;
    if constexpr (Width == 2) {
        vector_runs.emplace(phases.phase);
    }
    const std::uint64_t out_count = out.data.size();
    // Plain pointers: the compiler cannot tell that byte stores leave the vectors' own
    // pointers unchanged, and would reload them for every sample.
    const ResamplePhase* const phase_table = phases.phase.data();
    const std::uint8_t* const frames_in = block.data();
    std::int16_t* const samples = out.data.data();

    std::uint64_t m = 0;
    std::size_t phase = 0;
    std::uint64_t period_start = 0;  // the frame where the current period of phases begins
    std::uint64_t block_start = 0;   // the number of the frame in slot 1
    while (const std::size_t frames = reader.read_frames(&block[kFrameSize], block_frames)) {
        const std::uint64_t block_end = block_start + frames;
        // Every output before this one has both of its frames here:
        // m × source_rate < (block_end − 1) × target_rate.
        const std::uint64_t m_end =
            std::min(out_count, ((block_end - 1) * target_rate + source_rate - 1) / source_rate);
        const std::uint64_t m_begin = m;
        while (m < m_end) {
            // The rest of this period, or of this block, whichever ends first.
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_end - m, period_length - phase));
            // Slot of the period's first frame; negative when the period began in an earlier
            // block, since its later phases lie in this one.
            const std::int64_t period_slot = static_cast<std::int64_t>(period_start + 1) -
                                             static_cast<std::int64_t>(block_start);
            std::size_t done = 0;
            if constexpr (Width == 2) {
                done = vector_runs->run(frames_in, period_slot, phase, run, samples + m);
            }
            std::int16_t* sample = samples + m + done;
            for (const ResamplePhase* at = phase_table + phase + done;
                 at != phase_table + phase + run; ++at) {
                const std::uint8_t* pair =
                    frames_in + (period_slot + static_cast<std::int64_t>(at->frame)) * kFrameSize;
                const int a = channel_sum<Width, Channels>(pair);
                const int b = channel_sum<Width, Channels>(pair + kFrameSize);
                *sample++ = static_cast<std::int16_t>(interpolate<Channels>(a, b, at->weight));
            }
            m += run;
            phase += run;
            if (phase == period_length) {
                phase = 0;
                period_start += phases.period_frames;
            }
        }
        out.peak = std::max(out.peak, peak_of(samples + m_begin, samples + m));
        std::memcpy(&block[0], &block[frames * kFrameSize], kFrameSize);
        block_start = block_end;
    }
    // The last output may lie on the last frame itself.
    if (m < out_count && block_start > 0 && m * source_rate == (block_start - 1) * target_rate) {
        const int a = channel_sum<Width, Channels>(&block[0]);
        samples[m] = static_cast<std::int16_t>(interpolate<Channels>(a, a, 0));
        out.peak = std::max(out.peak, peak_of(samples + m, samples + m + 1));
        ++m;
    }
    out.data.resize(static_cast<std::size_t>(m));
}

// Calls `f(width, channels)` with the source's sample width and channel count as
// std::integral_constant values, so that each layout gets a loop of its own.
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

// Refuses a source that the conversion cannot take.
WavReader checked_source(WavReader reader) {
    const WavFormat& format = reader.format();
    if (format.channels > 2) {
        throw WavError("Não suportado: WAV com " + std::to_string(format.channels) + " canais");
    }
    if (format.sample_rate < kMinSourceRate || format.sample_rate > kMaxSourceRate) {
        throw WavError("Não suportado: WAV com taxa de amostragem de " +
                       std::to_string(format.sample_rate) + " Hz (aceita de " +
                       std::to_string(kMinSourceRate) + " a " + std::to_string(kMaxSourceRate) +
                       " Hz)");
    }
    return reader;
}

void check_length(std::uint64_t samples) {
    if (samples > kMaxDataBytes / 2) {
        throw WavError("Áudio grande demais para um arquivo WAV");
    }
}

// Reads, widens, mixes and resamples the whole source by linear interpolation. The source
// is closed again before anything is written.
MonoSamples read_linear(WavReader reader, int target_rate) {
    const WavFormat& format = reader.format();
    const std::uint64_t frames = reader.frame_count();
    const std::uint64_t out_count =
        frames == 0
            ? 0
            : (frames - 1) * std::uint64_t(target_rate) / std::uint64_t(format.sample_rate) + 1;
    check_length(out_count);
    // Only the output is held whole: it must be complete before its peak is known.
    MonoSamples samples;
    samples.data.resize(static_cast<std::size_t>(out_count));
    with_frame_layout(format, [&](auto width, auto channels) {
        resample<decltype(width)::value, decltype(channels)::value>(
            reader, std::uint64_t(format.sample_rate), std::uint64_t(target_rate), samples);
    });
    return samples;
}

// Widens and mixes `count` frames into one float sample each.
template <int Width, int Channels>
void mix_to_float(const std::uint8_t* frames, std::size_t count, float* out) {
    constexpr float kMix = Channels == 2 ? 0.5f : 1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(channel_sum<Width, Channels>(frames)) * kMix;
        frames += Width * Channels;
    }
}

// The largest absolute value of the samples. Found on their bits: with the sign bit
// cleared, finite floats compare as their bits do as integers, and the compiler works on
// many integers at once, where for floats it would take one comparison at a time.
float peak_of(const float* samples, std::size_t count) {
    std::int32_t peak_bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t bits = 0;
        std::memcpy(&bits, samples + i, sizeof bits);
        peak_bits = std::max(peak_bits, bits & 0x7FFFFFFF);
    }
    float peak = 0;
    std::memcpy(&peak, &peak_bits, sizeof peak);
    return peak;
}

// Samples in floating point, held whole. Their memory is left uninitialised when it is
// made, since every sample is written before it is read: pages new to the process are
// costly, and filling them with zeros first would touch each of them twice.
struct FloatSignal {
    std::unique_ptr<float[]> data;
    std::size_t size = 0;
    // Their largest absolute value, when it was found as they were made, block by block
    // while each was still in the cache.
    std::optional<float> peak;

    explicit FloatSignal(std::size_t count) : data(new float[count]), size(count) {
        advise_large_pages(data.get(), count * sizeof(float));
    }
};

template <int Width, int Channels>
FloatSignal read_band_limited(WavReader& reader, int target_rate) {
    constexpr std::size_t kFrameSize = Width * Channels;
    const std::size_t block_frames = block_frames_for(reader, kFrameSize);
    std::vector<std::uint8_t> block(block_frames * kFrameSize);
    const int source_rate = reader.format().sample_rate;
    if (source_rate == target_rate) {
        FloatSignal out(static_cast<std::size_t>(reader.frame_count()));
        std::size_t done = 0;
        float peak = 0;
        while (const std::size_t frames = reader.read_frames(block.data(), block_frames)) {
            mix_to_float<Width, Channels>(block.data(), frames, out.data.get() + done);
            peak = std::max(peak, peak_of(out.data.get() + done, frames));
            done += frames;
        }
        out.size = done;
        out.peak = peak;
        return out;
    }
    FloatSignal out(
        static_cast<std::size_t>(resampled_length(reader.frame_count(), source_rate, target_rate)));
    BandLimitedResampler resampler(source_rate, target_rate, reader.frame_count(), out.data.get());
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
    float peak = 0;
    std::size_t seen = 0;  // the output the peak has seen
    const auto see_output = [&] {
        peak = std::max(peak, peak_of(out.data.get() + seen, resampler.produced() - seen));
        seen = resampler.produced();
    };
    for (ReadAhead::Block next = mixed.next(); next.count > 0; next = mixed.next()) {
        resampler.push(next.samples, next.count);
        see_output();
    }
    resampler.finish();
    see_output();  // the silence that pads a short output leaves the peak as it is
    out.peak = peak;
    return out;
}

// Reads, widens and mixes the whole source and resamples it band-limited, in floating point
// so that nothing is rounded or clipped before normalisation. Equal rates are not
// resampled at all.
FloatSignal read_band_limited(WavReader reader, int target_rate) {
    check_length(resampled_length(reader.frame_count(), reader.format().sample_rate, target_rate));
    std::optional<FloatSignal> out;
    with_frame_layout(reader.format(), [&](auto width, auto channels) {
        out.emplace(read_band_limited<decltype(width)::value, decltype(channels)::value>(
            reader, target_rate));
    });
    return std::move(*out);
}

void normalise(MonoSamples& samples, int target_peak) {
    const int peak = samples.peak;
    if (peak == 0) {
        return;
    }
    // factor = target_peak / peak as a fraction of 16 bits. Since |sample| <= peak, every
    // product stays below 32767 × 2^16 + peak / 2 and fits 32 bits; the results are within
    // rounding of the exact ones, and a sample at the peak always lands on ±target_peak.
    const std::int32_t factor = ((target_peak << 16) + peak / 2) / peak;
    for (std::int16_t& sample : samples.data) {
        sample = static_cast<std::int16_t>((sample * factor + (1 << 15)) >> 16);
    }
}

// Rounds to 16-bit little-endian samples (halves up, as the linear path does), scaled first
// so that the peak lands on `target_peak` when one is given. They are written over the
// front of the signal's own memory, whose floats are lost; returns their bytes.
std::uint8_t* to_pcm16_in_place(FloatSignal& signal, std::optional<int> target_peak) {
    float* const floats = signal.data.get();
    double factor = 1;
    if (target_peak) {
        const float peak = signal.peak ? *signal.peak : peak_of(floats, signal.size);
        if (peak > 0) {
            factor = *target_peak / static_cast<double>(peak);
        }
    }
    auto* const bytes = reinterpret_cast<std::uint8_t*>(floats);
    // A chunk is copied out before its samples are written, since they cover the front of
    // its own floats; those of the chunks after it lie beyond them.
    constexpr std::size_t kChunk = 1024;
    float chunk[kChunk];
    for (std::size_t start = 0; start < signal.size; start += kChunk) {
        const std::size_t count = std::min(kChunk, signal.size - start);
        std::memcpy(chunk, floats + start, count * sizeof(float));
        std::uint8_t* out = bytes + 2 * start;
        for (std::size_t i = 0; i < count; ++i) {
            // Shifted to be positive, so that truncation is the floor.
            const double shifted = std::clamp(chunk[i] * factor + 32768.5, 0.0, 65535.0);
            store_le16(out + 2 * i, static_cast<std::uint32_t>(static_cast<int>(shifted) - 32768));
        }
    }
    return bytes;
}

// Stages `count` 16-bit little-endian mono samples at `sample_rate` with `edits` applied.
StagedFile stage_pcm16(const std::string& dest_path, int sample_rate, const std::uint8_t* bytes,
                       std::size_t count, const ClipEdits& edits) {
    create_parent_folders(dest_path);
    if (edits.empty()) {
        return stage_wav(dest_path, WavFormat{1, 2, sample_rate}, bytes, count * 2);
    }
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(load_le16(bytes + 2 * i));
    }
    apply_clip_edits(samples, sample_rate, edits);
    return stage_wav_pcm16(dest_path, 1, sample_rate, std::move(samples));
}

// Converts the source that `open` opens (a WavReader) as `options` say. It is opened once
// the choices are known to be sound, and closed before the result is written.
template <typename OpenSource>
StagedFile stage_converted(const OpenSource& open, const std::string& dest_path, int target_rate,
                           const ConversionOptions& options) {
    if (target_rate <= 0 || target_rate > kMaxTargetRate) {
        throw WavError("Taxa de amostragem inválida: " + std::to_string(target_rate));
    }
    if (options.normalized_peak < 1 || options.normalized_peak > 32767) {
        throw WavError("Pico de normalização inválido: " + std::to_string(options.normalized_peak));
    }
    if (options.method == ResampleMethod::Linear && !options.radio_filter) {
        // Whole-number arithmetic from end to end.
        MonoSamples mono = read_linear(checked_source(open()), target_rate);
        if (options.normalize) {
            normalise(mono, options.normalized_peak);
        }
        apply_clip_edits(mono.data, target_rate, options.edits);
        create_parent_folders(dest_path);
        return stage_wav_pcm16(dest_path, 1, target_rate, std::move(mono.data));
    }
    std::optional<FloatSignal> signal;
    if (options.method == ResampleMethod::HighQuality) {
        signal.emplace(read_band_limited(checked_source(open()), target_rate));
    } else {
        const std::vector<std::int16_t> linear =
            read_linear(checked_source(open()), target_rate).data;
        signal.emplace(linear.size());
        std::copy(linear.begin(), linear.end(), signal->data.get());
    }
    if (options.radio_filter) {
        apply_radio_filter(signal->data.get(), signal->size, target_rate);
        signal->peak.reset();
    }
    const std::uint8_t* bytes = to_pcm16_in_place(
        *signal, options.normalize ? std::optional<int>(options.normalized_peak) : std::nullopt);
    return stage_pcm16(dest_path, target_rate, bytes, signal->size, options.edits);
}

}  // namespace

int peak_for_level(double dbfs) {
    return static_cast<int>(std::lround(32767 * std::pow(10.0, dbfs / 20)));
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize) {
    convert_wav_pcm16_mono(std::move(source_path), std::move(dest_path), target_rate, normalize,
                           ClipEdits{});
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize, const ClipEdits& edits) {
    ConversionOptions options;
    options.normalize = normalize;
    options.edits = edits;
    convert_wav_pcm16_mono(std::move(source_path), std::move(dest_path), target_rate, options);
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            const ConversionOptions& options) {
    commit_file(
        stage_converted_wav(std::move(source_path), std::move(dest_path), target_rate, options));
}

StagedFile stage_converted_wav(std::string source_path, std::string dest_path, int target_rate,
                               const ConversionOptions& options) {
    return stage_converted([&] { return WavReader(source_path); }, dest_path, target_rate, options);
}

StagedFile stage_converted_samples(const std::vector<std::int16_t>& samples, int sample_rate,
                                   std::string dest_path, int target_rate,
                                   const ConversionOptions& options) {
    return stage_converted([&] { return WavReader(samples.data(), samples.size(), sample_rate); },
                           dest_path, target_rate, options);
}

}  // namespace vozelim
