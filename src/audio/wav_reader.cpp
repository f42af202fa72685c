/*
 * Reads the frames of a PCM WAV either from a file or from 16-bit samples held in memory. The file
 * constructor parses the header through a FileSource that counts the bytes it has consumed. It
 * then caps the frame count by the bytes the file really holds after that point. read_frames hands
 * out whole frames until `_frames_left` reaches zero, and the memory path writes each sample as
 * little-endian bytes.
 */
#include "audio/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audio/file_io.h"
#include "audio/wav_header.h"
#include "common/little_endian.h"
#include "common/system_error.h"

namespace vozelim {
namespace {

std::string read_failure(const std::string& path) {
    return "Não foi possível ler " + path + ": " + system_error_text(errno);
}

class FileSource : public ByteSource {
  public:
    FileSource(std::FILE* file, const std::string& path) : _file(file), _path(path) {}

    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::fread(out, 1, size, _file);
        // A short count without a stream error is the end of the file: fewer bytes are returned
        // and the header parser decides what that means.
        if (n < size && std::ferror(_file)) {
            throw WavError(read_failure(_path));
        }
        _position += n;
        return n;
    }

    std::uint64_t position() const { return _position; }

  private:
    std::FILE* _file;
    // Refers to the caller's string, so the source must not outlive the path it was built with.
    const std::string& _path;
    std::uint64_t _position = 0;
};

}  // namespace

WavReader::WavReader(const std::string& path) : _path(path), _file(open_for_reading(path)) {
    if (!_file) {
        throw WavError("Não foi possível abrir " + path + ": " + system_error_text(errno));
    }
    // The frames are read in large blocks: unbuffered, each block is one read straight into
    // the caller's memory, where a buffered stream would split it into several and copy
    // part of it twice. The few small reads of the header cost little.
    std::setvbuf(_file.get(), nullptr, _IONBF, 0);
    FileSource source(_file.get(), _path);
    const WavLayout layout = read_wav_header(source);
    _format = layout.format;
    _frame_size = static_cast<std::size_t>(_format.channels) * _format.sample_width;

    std::uint64_t available = layout.data_size;
    std::error_code error;
    const std::uintmax_t file_size =
        std::filesystem::file_size(std::filesystem::u8path(path), error);
    // If the size cannot be read, or is smaller than the header, the data chunk's declared size is
    // trusted as is.
    if (!error && file_size >= source.position()) {
        available = std::min<std::uint64_t>(available, file_size - source.position());
    }
    // For example, data_size 1000 in a 544-byte file whose header ended at byte 44 gives 500
    // bytes; at 2 channels of 2 bytes that is 125 frames.
    _frame_count = available / _frame_size;
    _frames_left = _frame_count;
}

WavReader::WavReader(const std::int16_t* samples, std::size_t count, int sample_rate)
    : _samples(samples),
      _format{1, 2, sample_rate},
      _frame_size(2),
      _frame_count(count),
      _frames_left(count) {}

std::size_t WavReader::read_frames(std::uint8_t* out, std::size_t max_frames) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(max_frames, _frames_left));
    if (want == 0) {
        return 0;
    }
    if (_samples != nullptr) {
        // Skips the frames already handed out: with count 10 and 4 left, reading resumes at sample
        // 6.
        const std::int16_t* samples = _samples + (_frame_count - _frames_left);
        for (std::size_t i = 0; i < want; ++i) {
            store_le16(out + 2 * i, static_cast<std::uint16_t>(samples[i]));
        }
        _frames_left -= want;
        return want;
    }
    // fread counts whole frames only, so a partial frame at the end of the file is never returned.
    const std::size_t got = std::fread(out, _frame_size, want, _file.get());
    if (got < want) {
        if (std::ferror(_file.get())) {
            throw WavError(read_failure(_path));
        }
        _frames_left = 0;  // the file got shorter since it was opened
    } else {
        _frames_left -= got;
    }
    return got;
}

}  // namespace vozelim
