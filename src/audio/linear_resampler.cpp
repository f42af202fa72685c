#include "audio/linear_resampler.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "audio/frame_layout.h"
#include "audio/pcm16_interpolator.h"

namespace vozelim {
namespace {

// Input is read in blocks of about this size, and each block's output is handed on at once,
// so that memory stays flat however long the source is.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::uint64_t kMaxOutputPerBlock = 128 * 1024;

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

// The frames of one block: a short source is read in one block no larger than itself, and
// a block gives no more than kMaxOutputPerBlock outputs, however far the rate goes up.
std::size_t block_frames_for(const WavReader& reader, std::size_t frame_size,
                             std::uint64_t source_rate, std::uint64_t target_rate) {
    const std::uint64_t by_output = std::max<std::uint64_t>(
        1, (kMaxOutputPerBlock - 2) * source_rate / std::max(source_rate, target_rate));
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(
        reader.frame_count(), 1, std::min<std::uint64_t>(kBlockBytes / frame_size, by_output)));
}

// Only the two input frames around each output position are widened and mixed. Slot 0 of
// the block holds the last frame of the block before, so that a position between two
// blocks needs no special case.
template <int Width, int Channels>
void resample(WavReader& reader, std::uint64_t source_rate, std::uint64_t target_rate,
              const Pcm16Sink& sink) {
    constexpr std::size_t kFrameSize = Width * Channels;
    const std::size_t block_frames = block_frames_for(reader, kFrameSize, source_rate, target_rate);
    std::vector<std::uint8_t> block((block_frames + 1) * kFrameSize);
    std::vector<std::int16_t> output(
        static_cast<std::size_t>(block_frames * target_rate / source_rate + 2));
    const Phases phases = phases_for(source_rate, target_rate);
    const std::size_t period_length = phases.phase.size();
    std::optional<Pcm16Interpolator<Channels>> vector_runs;
    if constexpr (Width == 2) {
        vector_runs.emplace(phases.phase);
    }
    const std::uint64_t out_count = linear_length(
        reader.frame_count(), static_cast<int>(source_rate), static_cast<int>(target_rate));
    // Plain pointers: the compiler cannot tell that byte stores leave the vectors' own
    // pointers unchanged, and would reload them for every sample.
    const ResamplePhase* const phase_table = phases.phase.data();
    const std::uint8_t* const frames_in = block.data();
    std::int16_t* const samples = output.data();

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
            std::int16_t* const run_out = samples + (m - m_begin);
            std::size_t done = 0;
            if constexpr (Width == 2) {
                done = vector_runs->run(frames_in, period_slot, phase, run, run_out);
            }
            std::int16_t* sample = run_out + done;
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
        if (m > m_begin) {
            sink(samples, static_cast<std::size_t>(m - m_begin));
        }
        std::memcpy(&block[0], &block[frames * kFrameSize], kFrameSize);
        block_start = block_end;
    }
    // The last output may lie on the last frame itself.
    if (m < out_count && block_start > 0 && m * source_rate == (block_start - 1) * target_rate) {
        const int a = channel_sum<Width, Channels>(&block[0]);
        samples[0] = static_cast<std::int16_t>(interpolate<Channels>(a, a, 0));
        sink(samples, 1);
    }
}

}  // namespace

std::uint64_t linear_length(std::uint64_t frames, int source_rate, int target_rate) {
    return frames == 0 ? 0
                       : (frames - 1) * static_cast<std::uint64_t>(target_rate) /
                                 static_cast<std::uint64_t>(source_rate) +
                             1;
}

void resample_linear(WavReader& source, int target_rate, const Pcm16Sink& sink) {
    const WavFormat& format = source.format();
    with_frame_layout(format, [&](auto width, auto channels) {
        resample<decltype(width)::value, decltype(channels)::value>(
            source, static_cast<std::uint64_t>(format.sample_rate),
            static_cast<std::uint64_t>(target_rate), sink);
    });
}

}  // namespace vozelim
