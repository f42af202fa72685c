#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "audio/wav_reader.h"

namespace vozelim {

// Takes each run of converted samples as it is made; the run is valid during the call.
using Pcm16Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;

// How many samples linear interpolation makes of `frames` frames: output m lies at input
// position m × source_rate / target_rate, and the output stops at the last input frame.
std::uint64_t linear_length(std::uint64_t frames, int source_rate, int target_rate);

// Widens, mixes and resamples the whole source by linear interpolation, in whole-number
// arithmetic, handing the 16-bit mono samples to `sink` in runs as the source is read.
void resample_linear(WavReader& source, int target_rate, const Pcm16Sink& sink);

}  // namespace vozelim
