#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/wav_io.h"

namespace vozelim {

// The bytes of a WAV file, read front to back.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `out`; returns fewer only at the end of the bytes.
    // Throws WavError when reading fails.
    virtual std::size_t read(std::uint8_t* out, std::size_t size) = 0;
};

struct WavLayout {
    WavFormat format;
    std::uint32_t data_size = 0;  // as the data chunk declares it: the file may hold less
};

// Reads the RIFF header and every chunk before `data`, leaving `source` at the first byte
// of the samples. Accepts any channel count above zero. Throws WavError when the bytes are
// not a PCM WAV file.
WavLayout read_wav_header(ByteSource& source);

// Fills the 44 bytes of the header of a PCM file of `data_size` sample bytes, followed by
// `pad` (0 or 1) pad bytes.
void fill_wav_header(std::uint8_t* header, const WavFormat& format, std::uint32_t data_size,
                     std::uint32_t pad);

}  // namespace vozelim
