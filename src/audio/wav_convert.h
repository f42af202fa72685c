#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/clip_edits.h"
#include "audio/wav_io.h"

namespace vozelim {

// Where normalisation puts the loudest sample unless asked otherwise: 98 % of 32767, whole
// part (−0.18 dBFS).
inline constexpr int kNormalisedPeak = 32111;

// How the sample rate is converted.
enum class ResampleMethod {
    // Linear interpolation between the two input samples around each output position, with
    // no filter: quick, but whatever lies above the new Nyquist frequency folds back into
    // the band.
    Linear,
    // Band-limited, with libsoxr at its high quality (20-bit precision, pass band to about
    // 91 % of the new Nyquist frequency, linear phase): nothing folds back.
    HighQuality,
};

// What the conversion does besides changing the format, in the order it does it.
struct ConversionOptions {
    ResampleMethod method = ResampleMethod::Linear;
    // The speech band of FM radio (see radio_filter.h), after resampling.
    bool radio_filter = false;
    // Scales the samples so that the loudest ends at `normalized_peak` (1 to 32767).
    bool normalize = false;
    int normalized_peak = kNormalisedPeak;
    // Applied last, to the finished samples.
    ClipEdits edits;
};

// Converts a PCM WAV file (1 or 2 channels, 1 to 4 bytes per sample, any rate) into a
// 16-bit mono WAV file at `target_rate`, normalised to a peak of 32111 when asked, by
// linear interpolation. Throws an exception derived from std::exception whose what() is
// the description.
void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize);

// The same, with `edits` applied to the converted (and normalised) samples.
void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize, const ClipEdits& edits);

// The same, with every choice of `options`: the samples are widened, mixed to mono,
// resampled, filtered, normalised and edited, in this order.
void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            const ConversionOptions& options);

// The same, with the result staged beside `dest_path` (see commit_files) instead of put in
// place at once.
StagedFile stage_converted_wav(std::string source_path, std::string dest_path, int target_rate,
                               const ConversionOptions& options);

// The same, from 16-bit mono samples at `sample_rate` held in memory in the machine's own
// byte order, as a speech engine hands them over: they need no file of their own.
StagedFile stage_converted_samples(const std::vector<std::int16_t>& samples, int sample_rate,
                                   std::string dest_path, int target_rate,
                                   const ConversionOptions& options);

// The peak that a level in dBFS stands for: round(32767 × 10^(dbfs / 20)).
int peak_for_level(double dbfs);

}  // namespace vozelim
