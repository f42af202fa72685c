/*
 * Trims a finished 16-bit clip to its audible span and pads each end with silence. find_audible
 * scans the clip one run at a time from either end through read_pcm16_runs and stops at the first
 * audible sample. apply_clip_edits turns the trim and the padding into a single reframe call, so
 * the samples are moved only once.
 */
#include "audio/clip_edits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "audio/converted_wav.h"

namespace vozelim {
namespace {

std::uint64_t samples_for_ms(int ms, int sample_rate) {
    // Widened to long long because 60000 ms × 48000 Hz is 2.88e9, which does not fit in an int;
    // for example, 20 ms at 24000 Hz gives 480 samples.
    const long long clamped = std::clamp(ms, 0, kMaxAddedSilenceMs);
    return static_cast<std::uint64_t>(clamped * sample_rate / 1000);
}

bool audible(std::int16_t sample) {
    // Widened to int first, so -32768 gives 32768 rather than overflowing.
    return std::abs(int{sample}) > kSilenceThreshold;
}

// The index of the first audible sample, or (backwards) of the last one.
std::optional<std::uint64_t> find_audible(ConvertedWav& clip, bool backwards) {
    std::optional<std::uint64_t> found;
    clip.read_pcm16_runs(
        backwards, [&](const std::int16_t* samples, std::size_t count, std::uint64_t first) {
            const std::int16_t* end = samples + count;
            if (backwards) {
                const auto at = std::find_if(std::make_reverse_iterator(end),
                                             std::make_reverse_iterator(samples), audible);
                // base() points one past the audible sample and equals samples when the run holds
                // none, hence the -1.
                if (at.base() != samples) {
                    found = first + static_cast<std::uint64_t>(at.base() - samples) - 1;
                }
            } else if (const std::int16_t* at = std::find_if(samples, end, audible); at != end) {
                found = first + static_cast<std::uint64_t>(at - samples);
            }
            // Returning false stops the scan once a sample is found.
            return !found;
        });
    return found;
}

}  // namespace

void apply_clip_edits(ConvertedWav& clip, int sample_rate, const ClipEdits& edits) {
    if (edits.empty()) {
        return;
    }
    std::uint64_t begin = 0;
    std::uint64_t end = clip.sample_count();
    if (edits.trim) {
        const auto first = find_audible(clip, false);
        if (!first) {
            // Nothing is audible: an empty range leaves only the added silence.
            end = 0;
        } else {
            const std::uint64_t last = *find_audible(clip, true);
            const std::uint64_t margin = samples_for_ms(kTrimMarginMs, sample_rate);
            // The margin is clamped so begin cannot wrap below zero; for example, first 300 with
            // margin 480 gives begin 0.
            begin = *first - std::min(margin, *first);
            end = std::min(end, last + 1 + margin);
        }
    }
    clip.reframe(begin, end, samples_for_ms(edits.leading_silence_ms, sample_rate),
                 samples_for_ms(edits.trailing_silence_ms, sample_rate));
}

}  // namespace vozelim
