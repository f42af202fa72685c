#pragma once

namespace vozelim {

class ConvertedWav;

// Edits at the two ends of a finished clip, so that it starts after a transmitter has keyed
// up and carries no dead air of its own.
struct ClipEdits {
    // Drops the leading and trailing run of samples below the silence threshold, keeping
    // kTrimMarginMs of it at each end.
    bool trim = false;
    int leading_silence_ms = 0;
    int trailing_silence_ms = 0;

    bool empty() const { return !trim && leading_silence_ms == 0 && trailing_silence_ms == 0; }
};

// Samples whose absolute value is at or below this count as silence (about -50 dBFS).
inline constexpr int kSilenceThreshold = 104;
inline constexpr int kTrimMarginMs = 20;
// The most silence one end may get: a minute.
inline constexpr int kMaxAddedSilenceMs = 60000;

// Applies `edits` to the 16-bit samples of `clip`, at `sample_rate`. Trimming comes first,
// then the added silence; a clip that holds nothing above the threshold is trimmed to
// nothing. Neither step changes a sample's value, so a normalised clip keeps its peak. The
// samples are searched from each end and moved in place, so that a long clip is never held
// whole in memory.
void apply_clip_edits(ConvertedWav& clip, int sample_rate, const ClipEdits& edits);

}  // namespace vozelim
