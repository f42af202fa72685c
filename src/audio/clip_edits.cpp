#include "audio/clip_edits.h"

#include <algorithm>
#include <cstdlib>

namespace vozelim {
namespace {

std::size_t samples_for_ms(int ms, int sample_rate) {
    const long long clamped = std::clamp(ms, 0, kMaxAddedSilenceMs);
    return static_cast<std::size_t>(clamped * sample_rate / 1000);
}

bool audible(std::int16_t sample) {
    return std::abs(int{sample}) > kSilenceThreshold;
}

void trim(std::vector<std::int16_t>& samples, int sample_rate) {
    const auto first = std::find_if(samples.begin(), samples.end(), audible);
    if (first == samples.end()) {
        samples.clear();
        return;
    }
    const auto last = std::find_if(samples.rbegin(), samples.rend(), audible).base();
    const std::size_t margin = samples_for_ms(kTrimMarginMs, sample_rate);
    const std::size_t begin = static_cast<std::size_t>(first - samples.begin()) -
                              std::min<std::size_t>(margin, first - samples.begin());
    const std::size_t end =
        std::min(samples.size(), static_cast<std::size_t>(last - samples.begin()) + margin);
    samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(end), samples.end());
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(begin));
}

}  // namespace

void apply_clip_edits(std::vector<std::int16_t>& samples, int sample_rate, const ClipEdits& edits) {
    if (edits.trim)
        trim(samples, sample_rate);
    samples.insert(samples.begin(), samples_for_ms(edits.leading_silence_ms, sample_rate), 0);
    samples.insert(samples.end(), samples_for_ms(edits.trailing_silence_ms, sample_rate), 0);
}

}  // namespace vozelim
