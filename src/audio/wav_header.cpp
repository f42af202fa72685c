/*
 * Reads the header of a RIFF/WAVE file from a ByteSource front to back: the RIFF/WAVE tag, then
 * chunk after chunk up to the data chunk, leaving the source at its first sample byte. The fmt
 * chunk becomes a WavFormat, and every other chunk is read past with its pad byte. Refusals throw
 * WavError, most of them through fail.
 */
#include "audio/wav_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/little_endian.h"

namespace vozelim {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM after its first two bytes (the format tag 1).
constexpr std::array<std::uint8_t, 14> kPcmSubformatTail = {
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The length of an extensible fmt chunk, and also the most of any fmt chunk that read_fmt keeps;
// the rest is read past.
constexpr std::size_t kExtensibleFmtSize = 40;

[[noreturn]] void fail(const std::string& what) {
    throw WavError("Arquivo WAV inválido: " + what);
}

// Chunk ids come from the file: show only printable ASCII so the text stays valid UTF-8.
std::string chunk_name(const std::uint8_t* id) {
    std::string name = "\"";
    for (int i = 0; i < 4; ++i) {
        name += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
    }
    return name + "\"";
}

// ByteSource cannot seek, so a chunk is read past in 4096-byte pieces: 10000 bytes take 4096, 4096
// and 1808. A short read means the chunk runs past the end of the file.
void skip(ByteSource& source, std::uint64_t size, const std::uint8_t* id) {
    std::array<std::uint8_t, 4096> scratch;
    while (size > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, scratch.size()));
        if (source.read(scratch.data(), want) != want) {
            fail("o chunk " + chunk_name(id) + " passa do fim do arquivo");
        }
        size -= want;
    }
}

// Offsets in the chunk: 16 holds cbSize, 24 the sub-format's first two bytes and 26 the rest of
// it; `size` >= 40 makes sure the chunk held them all.
bool is_pcm(const std::uint8_t* fmt, std::uint32_t size) {
    const std::uint16_t tag = load_le16(fmt);
    if (tag == kFormatPcm) {
        return true;
    }
    // WAVE_FORMAT_EXTENSIBLE with cbSize >= 22 and the PCM sub-format.
    return tag == kFormatExtensible && size >= kExtensibleFmtSize && load_le16(fmt + 16) >= 22 &&
           load_le16(fmt + 24) == kFormatPcm &&
           std::memcmp(fmt + 26, kPcmSubformatTail.data(), kPcmSubformatTail.size()) == 0;
}

WavFormat read_fmt(ByteSource& source, std::uint32_t size, const std::uint8_t* id) {
    if (size < 16) {
        fail("chunk \"fmt \" com " + std::to_string(size) + " bytes");
    }
    std::array<std::uint8_t, kExtensibleFmtSize> fmt{};
    const std::size_t kept = std::min<std::size_t>(size, fmt.size());
    if (source.read(fmt.data(), kept) != kept) {
        fail("o chunk " + chunk_name(id) + " passa do fim do arquivo");
    }
    // Reads past what was not kept, plus the pad byte of an odd size: a 41-byte chunk keeps 40 and
    // passes 1 + 1.
    skip(source, size - kept + (size & 1), id);

    if (!is_pcm(fmt.data(), size)) {
        throw WavError("Formato WAV não suportado: código " +
                       std::to_string(load_le16(fmt.data())) + " (apenas PCM)");
    }
    const int channels = load_le16(fmt.data() + 2);
    const std::uint32_t rate = load_le32(fmt.data() + 4);
    const int bits = load_le16(fmt.data() + 14);
    if (channels == 0) {
        fail("nenhum canal");
    }
    // Above 0x7FFFFFFF the rate would not fit the int of WavFormat.
    if (rate == 0 || rate > 0x7FFFFFFF) {
        fail("taxa de amostragem " + std::to_string(rate));
    }
    // Bits are rounded up to whole bytes: 12 give 2 and 24 give 3; 0 gives 0 and 33 gives 5, and
    // both are refused.
    const int width = (bits + 7) / 8;
    if (width < 1 || width > 4) {
        throw WavError("Não suportado: WAV com amostras de " + std::to_string(bits) + " bits");
    }
    return WavFormat{channels, width, static_cast<int>(rate)};
}

}  // namespace

WavLayout read_wav_header(ByteSource& source) {
    std::uint8_t riff[12];
    if (source.read(riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        fail("não é RIFF/WAVE");
    }
    // The RIFF size is often wrong in files written while streaming, so the chunks are
    // walked up to the end of the bytes instead.
    bool have_fmt = false;
    WavLayout layout;
    for (;;) {
        std::uint8_t header[8];
        const std::size_t got = source.read(header, sizeof header);
        // No bytes at all means the file ended cleanly between chunks, before any data chunk.
        if (got == 0) {
            fail(have_fmt ? "falta o chunk \"data\"" : "falta o chunk \"fmt \"");
        }
        if (got != sizeof header) {
            fail("cabeçalho de chunk incompleto no fim do arquivo");
        }
        const std::uint32_t size = load_le32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            layout.format = read_fmt(source, size, header);
            have_fmt = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_fmt) {
                fail("chunk \"data\" antes do chunk \"fmt \"");
            }
            // The data chunk is neither read nor passed: its size is reported as declared, and the
            // caller reads the samples from here.
            layout.data_size = size;
            return layout;
        } else {
            // Chunks are padded to an even length.
            skip(source, std::uint64_t{size} + (size & 1), header);
        }
    }
}

}  // namespace vozelim
