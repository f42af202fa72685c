#include "audio/wav_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "audio/file_io.h"
#include "audio/wav_header.h"
#include "common/little_endian.h"

namespace vozelim {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 44;
constexpr int kTempNameAttempts = 100;
constexpr int kMaxLinkHops = 40;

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

// A new file beside `target`, so that the final rename stays within one file system.
FilePtr create_temporary_beside(const std::string& path, const fs::path& target, bool private_file,
                                std::string& temp_path) {
    const fs::path folder = target.parent_path();
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp_path = (folder / fs::u8path(".vozelim-" + random_hex() + ".tmp")).u8string();
        if (std::FILE* file = create_exclusive(temp_path, private_file)) {
            return FilePtr(file);
        }
        if (errno != EEXIST) {
            throw WavError(write_failure(path, error_text(errno)));
        }
    }
    throw WavError(write_failure(path, "nenhum nome temporário livre"));
}

// The file that writing to `path` replaces: a symbolic link is followed to the file it
// names, which is replaced while the link stays.
fs::path write_target(const std::string& path) {
    fs::path target = fs::u8path(path);
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) {
            return target;
        }
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            throw WavError(write_failure(path, error.message()));
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    throw WavError(write_failure(path, error_text(ELOOP)));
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
    store_le32(h + 4, 36 + data_size + pad);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    store_le32(h + 16, 16);
    store_le16(h + 20, 1);  // PCM
    store_le16(h + 22, static_cast<std::uint32_t>(format.channels));
    store_le32(h + 24, static_cast<std::uint32_t>(format.sample_rate));
    store_le32(h + 28, static_cast<std::uint32_t>(format.sample_rate) * block_align);
    store_le16(h + 32, block_align);
    store_le16(h + 34, static_cast<std::uint32_t>(format.sample_width) * 8);
    std::memcpy(h + 36, "data", 4);
    store_le32(h + 40, data_size);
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

    // The new file takes the rights of the one it replaces, and stays private until then:
    // a private temporary file must never be readable by others, even for a moment.
    const fs::path target = write_target(path);
    const std::string target_path = target.u8string();
    const std::optional<unsigned> permissions = file_permissions(target_path);
    std::string temp_path;
    FilePtr file = create_temporary_beside(path, target, permissions.has_value(), temp_path);
    const std::uint8_t zero = 0;
    errno = 0;
    std::error_code error;
    if (std::fwrite(header, 1, kHeaderSize, file.get()) != kHeaderSize ||
        (size > 0 && std::fwrite(data, 1, size, file.get()) != size) ||
        (pad > 0 && std::fwrite(&zero, 1, 1, file.get()) != 1)) {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    if (!error && permissions) {
        error = set_permissions(file.get(), *permissions);
    }
    // On disk before the rename, or a power cut could leave the new name on an empty file.
    if (!error) {
        error = flush_to_disk(file.get());
    }
    if (std::fclose(file.release()) != 0 && !error) {
        error = std::error_code(errno, std::generic_category());
    }
    if (!error) {
        error = replace_file(temp_path, target_path);
    }
    if (error) {
        std::error_code ignored;
        fs::remove(fs::u8path(temp_path), ignored);
        throw WavError(write_failure(path, error.message()));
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
