#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vozelim {

// A text whose speech could not fit in a WAV file, told before any of it is spoken: a WAV
// file holds at most 4 GiB of samples, about 24 hours of 16-bit mono at 24000 Hz, the
// highest rate any provider speaks at. How long the speech lasts is estimated from the
// text's length (about a tenth of a second for each byte at 180 words per minute) and the
// rate. Returns the refusal, which names the limit; nothing for a text that fits.
std::optional<std::string> speech_too_long_for_wav(std::size_t text_bytes,
                                                   long long words_per_minute);

}  // namespace vozelim
