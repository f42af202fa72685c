/*
 * Parses WAV files held in memory and writes them in two ways. A durable write builds the 44-byte
 * header with prepare_header, writes the header, samples and pad byte into a StagedFile, and hands
 * it to commit_file. A scratch write goes through ScratchWavWriter, which leaves zeroed room for
 * the header, appends samples as they come and, in finish, pads the data, seeks back and writes
 * the real header. fill_wav_header serves both paths, and check_format guards the fields it fills.
 */
#include "audio/wav_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "audio/file_io.h"
#include "audio/staged_file.h"
#include "audio/wav_header.h"
#include "common/little_endian.h"
#include "common/system_error.h"

namespace vozelim {
namespace {

// 12 bytes of RIFF tag, 24 of fmt chunk and 8 of data chunk header.
constexpr std::size_t kHeaderSize = 44;

// A ByteSource over a buffer; position() tells parse_wav where the samples begin.
class MemorySource : public ByteSource {
  public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : _bytes(bytes), _size(size) {}

    std::size_t read(std::uint8_t* out, std::size_t size) override {
        // `_position` only grows by what was left, so `_size - _position` cannot wrap.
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

// Each field must fit where fill_wav_header puts it: channels in 16 bits, and the byte rate, rate
// × channels × width, in 32; for example, 384000 × 2 × 4 = 3072000 fits.
void check_format(const WavFormat& format) {
    if (format.channels < 1 || format.channels > 0xFFFF || format.sample_width < 1 ||
        format.sample_width > 4 || format.sample_rate < 1 ||
        std::uint64_t{static_cast<std::uint32_t>(format.sample_rate)} * format.channels *
                format.sample_width >
            0xFFFFFFFFu) {
        throw WavError("Formato WAV inválido para gravação");
    }
}

}  // namespace

void fill_wav_header(std::uint8_t* h, const WavFormat& format, std::uint32_t data_size,
                     std::uint32_t pad) {
    const std::uint32_t block_align = static_cast<std::uint32_t>(format.channels) *
                                      static_cast<std::uint32_t>(format.sample_width);
    std::memcpy(h, "RIFF", 4);
    // Counts everything after the first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, so 1001 data bytes give 1001 + 1 + 36 = 1038.
    store_le32(h + 4, 36 + data_size + pad);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    store_le32(h + 16, 16);
    store_le16(h + 20, 1);  // PCM
    store_le16(h + 22, static_cast<std::uint32_t>(format.channels));
    store_le32(h + 24, static_cast<std::uint32_t>(format.sample_rate));
    // Bytes per second: 22050 Hz mono 16-bit gives 22050 × 2 = 44100.
    store_le32(h + 28, static_cast<std::uint32_t>(format.sample_rate) * block_align);
    store_le16(h + 32, block_align);
    store_le16(h + 34, static_cast<std::uint32_t>(format.sample_width) * 8);
    std::memcpy(h + 36, "data", 4);
    store_le32(h + 40, data_size);
}

WavView parse_wav(const std::uint8_t* bytes, std::size_t size) {
    MemorySource source(bytes, size);
    const WavLayout layout = read_wav_header(source);
    const std::size_t frame_size =
        static_cast<std::size_t>(layout.format.channels) * layout.format.sample_width;
    // The declared size may exceed the buffer, so it is cut to what is there and then to whole
    // frames: with 16-bit stereo frames of 4 bytes, 998 bytes available keep 996.
    const std::size_t available = std::min<std::size_t>(layout.data_size, size - source.position());
    return WavView{layout.format, bytes + source.position(), available - available % frame_size};
}

// Only the two tags are checked, not the RIFF size nor any chunk.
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
    // The RIFF size, 36 + size + pad, must fit in 32 bits.
    if (size > 0xFFFFFFFFu - 36 - pad) {
        throw WriteError("Não foi possível gravar " + path +
                         ": áudio grande demais para um arquivo WAV");
    }
    fill_wav_header(header, format, static_cast<std::uint32_t>(size), pad);
    return pad;
}

std::error_code write_content(std::FILE* file, const std::uint8_t* header, const std::uint8_t* data,
                              std::size_t size, std::uint32_t pad) {
    const std::uint8_t zero = 0;
    // Cleared so that a failure which sets no errno is reported as EIO instead of an older error.
    errno = 0;
    if (std::fwrite(header, 1, kHeaderSize, file) != kHeaderSize ||
        (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        (pad > 0 && std::fwrite(&zero, 1, 1, file) != 1)) {
        return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    return {};
}

void write_scratch(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                   std::size_t size) {
    ScratchWavWriter writer(path, format);
    writer.append(data, size);
    writer.finish();
}

// The samples as little-endian bytes, in place.
std::vector<std::int16_t> little_endian(std::vector<std::int16_t> samples) {
    // The first byte of the 16-bit value 1 is 1 only on a little-endian machine; otherwise the two
    // bytes of each sample swap, so 0x1234 becomes 0x3412.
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

// A scratch file is the program's own: its failures do not name it, as the user never asked
// for it.
ScratchWavWriter::ScratchWavWriter(const std::string& path, const WavFormat& format)
    : _path(path), _format(format) {
    check_format(format);
    _file.reset(open_scratch(path));
    if (!_file) {
        throw WriteError("Não foi possível gravar o áudio temporário: " + system_error_text(errno));
    }
    // Zero bytes hold the header's place until finish; `_size` is then reset so that it counts
    // only sample bytes.
    const std::uint8_t room[kHeaderSize] = {};
    append(room, sizeof room);
    _size = 0;
}

ScratchWavWriter::~ScratchWavWriter() {
    // An open stream means finish never succeeded, so the partial file is closed and removed.
    if (_file) {
        _file.reset();
        remove_file_quietly(_path);
    }
}

void ScratchWavWriter::_fail(const std::error_code& error) {
    _file.reset();
    remove_file_quietly(_path);
    throw WriteError("Não foi possível gravar o áudio temporário: " + system_error_text(error));
}

void ScratchWavWriter::append(const std::uint8_t* data, std::size_t size) {
    // The limit keeps one byte for the pad, so that finish's 36 + size + pad fits the 32-bit RIFF
    // size. Past it, the file is closed and removed before the throw.
    if (_size + size > 0xFFFFFFFFu - 36 - 1) {
        _file.reset();
        remove_file_quietly(_path);
        throw WavError("Áudio grande demais para um arquivo WAV (o limite é de 4 GiB)");
    }
    errno = 0;
    if (size > 0 && std::fwrite(data, 1, size, _file.get()) != size) {
        _fail(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    _size += size;
}

void ScratchWavWriter::append_pcm16(const std::int16_t* samples, std::size_t count) {
    append_pcm16_blocks(samples, count, [this](const std::uint8_t* bytes, std::size_t size) {
        append(bytes, size);
    });
}

void ScratchWavWriter::finish() {
    // Steps run only while none has failed: the pad byte at the end, end_scratch, a seek back to
    // the start, the header over the zeroed room, then the close. Any failure removes the file
    // through _fail. `_size` fits in 32 bits because of append's limit.
    const std::uint32_t pad = _size & 1;  // chunks have an even length
    std::uint8_t header[kHeaderSize];
    fill_wav_header(header, _format, static_cast<std::uint32_t>(_size), pad);
    const std::uint8_t zero = 0;
    std::error_code error;
    errno = 0;
    if (pad > 0 && std::fwrite(&zero, 1, 1, _file.get()) != 1) {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    if (!error && !(error = end_scratch(_file.get())) && !(error = seek_to(_file.get(), 0)) &&
        std::fwrite(header, 1, kHeaderSize, _file.get()) != kHeaderSize) {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    // The stream is released to fclose, so `_file` is empty afterwards and the destructor leaves
    // the finished file in place.
    if (!error && std::fclose(_file.release()) != 0) {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    if (error) {
        _fail(error);
    }
}

StagedFile stage_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                     std::size_t size) {
    std::uint8_t header[kHeaderSize];
    // Format and size are refused before staging, so such a refusal leaves no staged file behind.
    const std::uint32_t pad = prepare_header(path, format, size, header);
    StagedFile staged = StagedFile::beside(path);
    if (const std::error_code error = write_content(staged.stream(), header, data, size, pad)) {
        staged.fail(error);
    }
    return staged;
}

void write_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
               std::size_t size, Durability durability) {
    if (durability == Durability::Scratch) {
        write_scratch(path, format, data, size);
        return;
    }
    commit_file(stage_wav(path, format, data, size));
}

void write_wav_pcm16(const std::string& path, int channels, int sample_rate,
                     std::vector<std::int16_t> samples, Durability durability) {
    // The samples are taken by value, so the swap changes only this copy.
    samples = little_endian(std::move(samples));
    write_wav(path, WavFormat{channels, 2, sample_rate},
              reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2,
              durability);
}

}  // namespace vozelim
