#pragma once

#include <string>

#include "audio/clip_edits.h"

namespace vozelim {

// Converts a PCM WAV file (1 or 2 channels, 1 to 4 bytes per sample, any rate) into a
// 16-bit mono WAV file at `target_rate`, normalised to a peak of 32111 when asked.
// Throws an exception derived from std::exception whose what() is the description.
void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize);

// The same, with `edits` applied to the converted (and normalised) samples.
void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize, const ClipEdits& edits);

}  // namespace vozelim
