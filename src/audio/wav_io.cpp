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
#include "common/system_error.h"

namespace vozelim {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 44;
constexpr int kTempNameAttempts = 100;
constexpr int kMaxLinkHops = 40;

class MemorySource : public ByteSource {
  public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : _bytes(bytes), _size(size) {}

    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min(size, _size - _position);
        if (n > 0) {
            std::memcpy(out, _bytes + _position, n);
        }
        _position += n;
        return n;
    }

    std::size_t position() const { return _position; }

  private:
    const std::uint8_t* _bytes;
    std::size_t _size;
    std::size_t _position = 0;
};

std::string write_failure(const std::string& path, const std::string& reason) {
    return "Não foi possível gravar " + path + ": " + reason;
}

std::string write_failure(const std::string& path, const std::error_code& error) {
    return write_failure(path, system_error_text(error));
}

std::string write_failure(const std::string& path, int errno_value) {
    return write_failure(path, system_error_text(errno_value));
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
            throw WavError(write_failure(path, errno));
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
            throw WavError(write_failure(path, error));
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    throw WavError(write_failure(path, ELOOP));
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

namespace {

// The header of a file of `size` sample bytes, and the pad byte an odd size needs.
std::uint32_t prepare_header(const std::string& path, const WavFormat& format, std::size_t size,
                             std::uint8_t* header) {
    check_format(format);
    const std::uint32_t pad = size & 1;  // chunks have an even length
    if (size > 0xFFFFFFFFu - 36 - pad) {
        throw WavError(write_failure(path, "áudio grande demais para um arquivo WAV"));
    }
    fill_header(header, format, static_cast<std::uint32_t>(size), pad);
    return pad;
}

std::error_code write_content(std::FILE* file, const std::uint8_t* header, const std::uint8_t* data,
                              std::size_t size, std::uint32_t pad) {
    const std::uint8_t zero = 0;
    errno = 0;
    if (std::fwrite(header, 1, kHeaderSize, file) != kHeaderSize ||
        (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        (pad > 0 && std::fwrite(&zero, 1, 1, file) != 1)) {
        return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    return {};
}

void remove_quietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(fs::u8path(path), ignored);
}

void write_scratch(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                   std::size_t size) {
    std::uint8_t header[kHeaderSize];
    const std::uint32_t pad = prepare_header(path, format, size, header);
    FilePtr file(open_scratch(path));
    if (!file) {
        throw WavError(write_failure(path, errno));
    }
    std::error_code error = write_content(file.get(), header, data, size, pad);
    if (!error) {
        error = end_scratch(file.get());
    }
    if (std::fclose(file.release()) != 0 && !error) {
        error = std::error_code(errno, std::generic_category());
    }
    if (error) {
        remove_quietly(path);
        throw WavError(write_failure(path, error));
    }
}

// The samples as little-endian bytes, in place.
std::vector<std::int16_t> little_endian(std::vector<std::int16_t> samples) {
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
    return samples;
}

}  // namespace

void StagedWav::Closer::operator()(std::FILE* file) const {
    std::fclose(file);
}

StagedWav& StagedWav::operator=(StagedWav&& other) noexcept {
    if (this != &other) {
        _discard();
        _path = std::move(other._path);
        _target_path = std::move(other._target_path);
        _temp_path = std::move(other._temp_path);
        _file = std::move(other._file);
    }
    return *this;
}

StagedWav::~StagedWav() {
    _discard();
}

void StagedWav::_discard() {
    if (_file) {
        _file.reset();
        remove_quietly(_temp_path);
    }
}

StagedWav stage_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                    std::size_t size) {
    std::uint8_t header[kHeaderSize];
    const std::uint32_t pad = prepare_header(path, format, size, header);

    // The new file takes the rights of the one it replaces, and stays private until then:
    // a private temporary file must never be readable by others, even for a moment.
    StagedWav staged;
    staged._path = path;
    const fs::path target = write_target(path);
    staged._target_path = target.u8string();
    const std::optional<unsigned> permissions = file_permissions(staged._target_path);
    staged._file.reset(
        create_temporary_beside(path, target, permissions.has_value(), staged._temp_path)
            .release());
    std::error_code error = write_content(staged._file.get(), header, data, size, pad);
    if (!error && permissions) {
        error = set_permissions(staged._file.get(), *permissions);
    }
    if (error) {
        throw WavError(write_failure(path, error));  // `staged` removes its file
    }
    return staged;
}

StagedWav stage_wav_pcm16(const std::string& path, int channels, int sample_rate,
                          std::vector<std::int16_t> samples) {
    samples = little_endian(std::move(samples));
    return stage_wav(path, WavFormat{channels, 2, sample_rate},
                     reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2);
}

std::vector<std::string> commit_wavs(std::vector<StagedWav>& files) {
    std::vector<std::string> failures(files.size());
    // On disk before any rename, or a power cut could leave a new name on an empty file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedWav& file = files[i];
        if (!file._file) {
            failures[i] = write_failure(file._path, "arquivo já gravado");
            continue;
        }
        std::error_code error = flush_to_disk(file._file.get());
        if (std::fclose(file._file.release()) != 0 && !error) {
            error = std::error_code(errno, std::generic_category());
        }
        if (error) {
            failures[i] = write_failure(file._path, error);
        }
    }
    std::vector<std::string> folders;
    std::vector<std::size_t> folder_of(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedWav& file = files[i];
        if (failures[i].empty()) {
            if (const std::error_code error = rename_over(file._temp_path, file._target_path)) {
                failures[i] = write_failure(file._path, error);
            }
        }
        if (!failures[i].empty()) {
            remove_quietly(file._temp_path);
            continue;
        }
        const std::string folder = fs::u8path(file._target_path).parent_path().u8string();
        const auto known = std::find(folders.begin(), folders.end(), folder);
        folder_of[i] = static_cast<std::size_t>(known - folders.begin());
        if (known == folders.end()) {
            folders.push_back(folder);
        }
    }
    // The new names are entries of their folders: they last once each folder is on disk.
    for (std::size_t f = 0; f < folders.size(); ++f) {
        if (const std::error_code error = flush_folder(folders[f])) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (failures[i].empty() && folder_of[i] == f) {
                    failures[i] = write_failure(files[i]._path, error);
                }
            }
        }
    }
    files.clear();
    return failures;
}

void commit_wav(StagedWav file) {
    std::vector<StagedWav> files;
    files.push_back(std::move(file));
    const std::vector<std::string> failures = commit_wavs(files);
    if (!failures.front().empty()) {
        throw WavError(failures.front());
    }
}

void write_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
               std::size_t size, Durability durability) {
    if (durability == Durability::Scratch) {
        write_scratch(path, format, data, size);
        return;
    }
    commit_wav(stage_wav(path, format, data, size));
}

void write_wav_pcm16(const std::string& path, int channels, int sample_rate,
                     std::vector<std::int16_t> samples, Durability durability) {
    samples = little_endian(std::move(samples));
    write_wav(path, WavFormat{channels, 2, sample_rate},
              reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2,
              durability);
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
                       system_error_text(error));
    }
}

}  // namespace vozelim
