#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "audio/staged_file.h"
#include "common/little_endian.h"

namespace vozelim {

// Hands `count` samples to `append(bytes, size)` as little-endian PCM16, one block at a time.
template <typename Append>
void append_pcm16_blocks(const std::int16_t* samples, std::size_t count, Append&& append) {
    std::uint8_t bytes[2 * 4096];
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>(count, sizeof bytes / 2);
        for (std::size_t i = 0; i < n; ++i) {
            store_le16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
        }
        append(bytes, 2 * n);
        samples += n;
        count -= n;
    }
}

struct WavFormat {
    int channels = 1;
    int sample_width = 2;  // bytes per sample, 1 to 4
    int sample_rate = 0;   // frames per second
};

// A PCM WAV held in memory (for example the audio of an online service): its format and
// the bytes of its data chunk, pointing into the buffer that was parsed.
struct WavView {
    WavFormat format;
    const std::uint8_t* data = nullptr;
    std::size_t data_size = 0;  // whole frames only
};

// Parses a RIFF/WAVE PCM file held in memory. Throws WavError when it is not one.
WavView parse_wav(const std::uint8_t* bytes, std::size_t size);

// True when the bytes begin like a RIFF/WAVE file.
bool looks_like_wav(const std::uint8_t* bytes, std::size_t size);

// What a written file must survive.
enum class Durability {
    // A power cut: the file is written beside `path` under a new name, flushed to disk and
    // renamed over it, and the folder flushed; on failure an existing file is left as it was
    // and nothing stays behind.
    Durable,
    // Nothing: a scratch file of this program's own (a worker's output in the private
    // temporary folder) is written in place and never flushed.
    Scratch,
};

// Writes `path` as a PCM WAV file with the given format and sample bytes (little-endian,
// interleaved). Throws WavError.
void write_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
               std::size_t size, Durability durability = Durability::Durable);

// The same for 16-bit samples held in the machine's own byte order (interleaved when
// `channels` is 2); they are put into little-endian order on the way.
void write_wav_pcm16(const std::string& path, int channels, int sample_rate,
                     std::vector<std::int16_t> samples,
                     Durability durability = Durability::Durable);

// A scratch WAV file (see Durability::Scratch) written as its samples come, so that they
// are never held whole: a speech engine's output as it speaks.
class ScratchWavWriter {
  public:
    // Starts `path` with room for its header. Throws WavError.
    ScratchWavWriter(const std::string& path, const WavFormat& format);
    // A writer dropped unfinished removes its file.
    ~ScratchWavWriter();
    ScratchWavWriter(const ScratchWavWriter&) = delete;
    ScratchWavWriter& operator=(const ScratchWavWriter&) = delete;

    // Appends sample bytes (little-endian, whole frames). Throws WavError, also when the
    // audio would no longer fit in a WAV file.
    void append(const std::uint8_t* data, std::size_t size);
    // The same for 16-bit samples in the machine's own byte order.
    void append_pcm16(const std::int16_t* samples, std::size_t count);
    // Writes the header and ends the file. Throws WavError.
    void finish();

  private:
    [[noreturn]] void _fail(const std::error_code& error);

    std::string _path;
    WavFormat _format;
    FilePtr _file;
    std::uint64_t _size = 0;
};

// Writes `path`'s new content beside it, as write_wav does before its flush (see
// StagedFile). Throws WavError.
StagedFile stage_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                     std::size_t size);

}  // namespace vozelim
