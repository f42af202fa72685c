#include "audio/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audio/file_io.h"
#include "audio/wav_header.h"

namespace vozelim {
namespace {

std::string read_failure(const std::string& path) {
    return "Não foi possível ler " + path + ": " + std::generic_category().message(errno);
}

class FileSource : public ByteSource {
  public:
    FileSource(std::FILE* file, const std::string& path) : file_(file), path_(path) {}

    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::fread(out, 1, size, file_);
        if (n < size && std::ferror(file_)) {
            throw WavError(read_failure(path_));
        }
        position_ += n;
        return n;
    }

    std::uint64_t position() const { return position_; }

  private:
    std::FILE* file_;
    const std::string& path_;
    std::uint64_t position_ = 0;
};

}  // namespace

WavReader::WavReader(const std::string& path) : path_(path), file_(open_for_reading(path)) {
    if (!file_) {
        throw WavError("Não foi possível abrir " + path + ": " +
                       std::generic_category().message(errno));
    }
    // The frames are read in large blocks: unbuffered, each block is one read straight into
    // the caller's memory, where a buffered stream would split it into several and copy
    // part of it twice. The few small reads of the header cost little.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    FileSource source(file_.get(), path_);
    const WavLayout layout = read_wav_header(source);
    format_ = layout.format;
    frame_size_ = static_cast<std::size_t>(format_.channels) * format_.sample_width;

    std::uint64_t available = layout.data_size;
    std::error_code error;
    const std::uintmax_t file_size =
        std::filesystem::file_size(std::filesystem::u8path(path), error);
    if (!error && file_size >= source.position()) {
        available = std::min<std::uint64_t>(available, file_size - source.position());
    }
    frame_count_ = available / frame_size_;
    frames_left_ = frame_count_;
}

std::size_t WavReader::read_frames(std::uint8_t* out, std::size_t max_frames) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(max_frames, frames_left_));
    if (want == 0) {
        return 0;
    }
    const std::size_t got = std::fread(out, frame_size_, want, file_.get());
    if (got < want) {
        if (std::ferror(file_.get())) {
            throw WavError(read_failure(path_));
        }
        frames_left_ = 0;  // the file got shorter since it was opened
    } else {
        frames_left_ -= got;
    }
    return got;
}

}  // namespace vozelim
