#pragma once

#include <string>
#include <string_view>

namespace vozelim::radio_text {

// Rewrites the radio text in UTF-8 `text` as a Brazilian operator says it, for any voice:
// callsigns spelled in the phonetic alphabet, frequencies, offsets, tones, DCS codes and
// other quantities with their unit in words (every digit kept), Q codes and radio
// abbreviations by their letter names, times and dates in words. Everything else, plain
// prose above all, comes out exactly as it went in; so do bytes that are not UTF-8.
std::string normalize(std::string_view text);

}  // namespace vozelim::radio_text
