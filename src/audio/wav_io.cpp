#include "audio/wav_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "audio/file_io.h"
#include "audio/wav_header.h"

namespace vozelim {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 44;
constexpr int kTempNameAttempts = 100;

class MemorySource : public ByteSource {
  public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min(size, size_ - position_);
        if (n > 0) {
            std::memcpy(out, bytes_ + position_, n);
        }
        position_ += n;
        return n;
    }

    std::size_t position() const { return position_; }

  private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void put16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* p, std::uint32_t value) {
    put16(p, value);
    put16(p + 2, value >> 16);
}

std::string error_text(int error) {
    return std::generic_category().message(error);
}

std::string write_failure(const std::string& path, const std::string& reason) {
    return "Não foi possível gravar " + path + ": " + reason;
}

std::string random_hex() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> any;
    static const char digits[] = "0123456789abcdef";
    std::uint64_t bits = any(device);
    std::string hex(16, '0');
    for (char& c : hex) {
        c = digits[bits & 15];
        bits >>= 4;
    }
    return hex;
}

// A new file beside `path`, so that the final rename stays within one file system.
FilePtr create_temporary_beside(const std::string& path, std::string& temp_path) {
    const fs::path folder = fs::u8path(path).parent_path();
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp_path = (folder / fs::u8path(".vozelim-" + random_hex() + ".tmp")).u8string();
        if (std::FILE* file = create_exclusive(temp_path)) {
            return FilePtr(file);
        }
        if (errno != EEXIST) {
            throw WavError(write_failure(path, error_text(errno)));
        }
    }
    throw WavError(write_failure(path, "nenhum nome temporário livre"));
}

void check_format(const WavFormat& format) {
    if (format.channels < 1 || format.channels > 0xFFFF || format.sample_width < 1 ||
        format.sample_width > 4 || format.sample_rate < 1 ||
        std::uint64_t{static_cast<std::uint32_t>(format.sample_rate)} * format.channels *
                format.sample_width >
            0xFFFFFFFFu) {
        throw WavError("Formato WAV inválido para gravação");
    }
}

void fill_header(std::uint8_t* h, const WavFormat& format, std::uint32_t data_size,
                 std::uint32_t pad) {
    const std::uint32_t block_align = static_cast<std::uint32_t>(format.channels) *
                                      static_cast<std::uint32_t>(format.sample_width);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data_size + pad);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, static_cast<std::uint32_t>(format.channels));
    put32(h + 24, static_cast<std::uint32_t>(format.sample_rate));
    put32(h + 28, static_cast<std::uint32_t>(format.sample_rate) * block_align);
    put16(h + 32, block_align);
    put16(h + 34, static_cast<std::uint32_t>(format.sample_width) * 8);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_size);
}

}  // namespace

WavView parse_wav(const std::uint8_t* bytes, std::size_t size) {
    MemorySource source(bytes, size);
    const WavLayout layout = read_wav_header(source);
    const std::size_t frame_size =
        static_cast<std::size_t>(layout.format.channels) * layout.format.sample_width;
    const std::size_t available = std::min<std::size_t>(layout.data_size, size - source.position());
    return WavView{layout.format, bytes + source.position(), available - available % frame_size};
}

bool looks_like_wav(const std::uint8_t* bytes, std::size_t size) {
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 &&
           std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

void write_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
               std::size_t size) {
    check_format(format);
    const std::uint32_t pad = size & 1;  // chunks have an even length
    if (size > 0xFFFFFFFFu - 36 - pad) {
        throw WavError(write_failure(path, "áudio grande demais para um arquivo WAV"));
    }
    std::uint8_t header[kHeaderSize];
    fill_header(header, format, static_cast<std::uint32_t>(size), pad);

    std::string temp_path;
    FilePtr file = create_temporary_beside(path, temp_path);
    const std::uint8_t zero = 0;
    errno = 0;
    bool ok = std::fwrite(header, 1, kHeaderSize, file.get()) == kHeaderSize &&
              (size == 0 || std::fwrite(data, 1, size, file.get()) == size) &&
              (pad == 0 || std::fwrite(&zero, 1, 1, file.get()) == 1) &&
              std::fflush(file.get()) == 0;
    int error = errno;
    if (std::fclose(file.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::error_code ignored;
    if (!ok) {
        fs::remove(fs::u8path(temp_path), ignored);
        throw WavError(write_failure(path, error != 0 ? error_text(error) : "erro de escrita"));
    }
    std::error_code renamed;
    fs::rename(fs::u8path(temp_path), fs::u8path(path), renamed);
    if (renamed) {
        fs::remove(fs::u8path(temp_path), ignored);
        throw WavError(write_failure(path, renamed.message()));
    }
}

void write_wav_pcm16(const std::string& path, int channels, int sample_rate,
                     std::vector<std::int16_t> samples) {
    const std::uint16_t probe = 1;
    std::uint8_t first_byte = 0;
    std::memcpy(&first_byte, &probe, 1);
    if (first_byte != 1) {
        for (std::int16_t& sample : samples) {
            const auto bits = static_cast<std::uint16_t>(sample);
            sample =
                static_cast<std::int16_t>(static_cast<std::uint16_t>((bits << 8) | (bits >> 8)));
        }
    }
    write_wav(path, WavFormat{channels, 2, sample_rate},
              reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2);
}

void create_parent_folders(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path();
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw WavError("Não foi possível criar a pasta " + folder.u8string() + ": " +
                       error.message());
    }
}

}  // namespace vozelim
