#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/file_io.h"
#include "audio/wav_io.h"

namespace vozelim {

// Reads the frames of a PCM WAV file in blocks, so that a long file never has to be held
// in memory.
class WavReader {
  public:
    // Opens `path` and reads its header. Throws WavError.
    explicit WavReader(const std::string& path);
    // Reads 16-bit mono samples held in memory in the machine's own byte order (as a speech
    // engine hands them over) as the frames of such a file. They must outlive the reader.
    WavReader(const std::int16_t* samples, std::size_t count, int sample_rate);

    const WavFormat& format() const { return _format; }
    std::size_t frame_size() const { return _frame_size; }
    // The whole frames the file holds: those its data chunk declares, or fewer when the
    // file ends sooner.
    std::uint64_t frame_count() const { return _frame_count; }

    // Reads up to `max_frames` whole frames into `out`; returns 0 at the end. Throws WavError.
    std::size_t read_frames(std::uint8_t* out, std::size_t max_frames);

  private:
    std::string _path;
    FilePtr _file;
    const std::int16_t* _samples = nullptr;  // read from memory instead of `_file`
    WavFormat _format;
    std::size_t _frame_size = 0;
    std::uint64_t _frame_count = 0;
    std::uint64_t _frames_left = 0;
};

}  // namespace vozelim
