#include "audio/wav_convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "audio/pcm16_interpolator.h"
#include "audio/wav_io.h"
#include "audio/wav_reader.h"

namespace vozelim {
namespace {

constexpr int kNormalisedPeak = 32111;  // 98 % of 32767, whole part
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
    const std::size_t block_frames = kBlockBytes / kFrameSize;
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

using Resampler = void (*)(WavReader&, std::uint64_t, std::uint64_t, MonoSamples&);

template <int Width>
Resampler resampler_for_channels(int channels) {
    return channels == 1 ? resample<Width, 1> : resample<Width, 2>;
}

Resampler resampler_for(const WavFormat& format) {
    switch (format.sample_width) {
        case 1:
            return resampler_for_channels<1>(format.channels);
        case 2:
            return resampler_for_channels<2>(format.channels);
        case 3:
            return resampler_for_channels<3>(format.channels);
        default:
            return resampler_for_channels<4>(format.channels);
    }
}

// Reads, widens, mixes and resamples the whole source. The source is closed again before
// anything is written.
MonoSamples read_as_mono(const std::string& source_path, int target_rate) {
    WavReader reader(source_path);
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
    const std::uint64_t frames = reader.frame_count();
    const std::uint64_t out_count =
        frames == 0
            ? 0
            : (frames - 1) * std::uint64_t(target_rate) / std::uint64_t(format.sample_rate) + 1;
    if (out_count > kMaxDataBytes / 2) {
        throw WavError("Áudio grande demais para um arquivo WAV");
    }
    // Only the output is held whole: it must be complete before its peak is known.
    MonoSamples samples;
    samples.data.resize(static_cast<std::size_t>(out_count));
    resampler_for(format)(reader, std::uint64_t(format.sample_rate), std::uint64_t(target_rate),
                          samples);
    return samples;
}

void normalise(MonoSamples& samples) {
    const int peak = samples.peak;
    if (peak == 0) {
        return;
    }
    // factor = 32111 / peak as a fraction of 16 bits. Since |sample| <= peak, every product
    // stays below 32111 × 2^16 + peak / 2 and fits 32 bits; the results are within rounding of
    // the exact ones, and a sample at the peak always lands on ±32111.
    const std::int32_t factor = ((kNormalisedPeak << 16) + peak / 2) / peak;
    for (std::int16_t& sample : samples.data) {
        sample = static_cast<std::int16_t>((sample * factor + (1 << 15)) >> 16);
    }
}

}  // namespace

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize) {
    if (target_rate <= 0 || target_rate > kMaxTargetRate) {
        throw WavError("Taxa de amostragem inválida: " + std::to_string(target_rate));
    }
    MonoSamples samples = read_as_mono(source_path, target_rate);
    if (normalize) {
        normalise(samples);
    }
    create_parent_folders(dest_path);
    write_wav_pcm16(dest_path, 1, target_rate, std::move(samples.data));
}

}  // namespace vozelim
