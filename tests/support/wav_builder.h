#pragma once

// Builds WAV fixtures byte by byte, independently of the program's own writer.

#include <cstdint>
#include <string>
#include <vector>

namespace vozelim::test {

using Bytes = std::vector<std::uint8_t>;

inline void append_le(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

inline Bytes le(std::uint32_t value, int bytes) {
    Bytes out;
    append_le(out, value, bytes);
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A chunk with its pad byte when the body has an odd length.
inline Bytes chunk(const std::string& id, const Bytes& body) {
    Bytes out = text(id) + le(static_cast<std::uint32_t>(body.size()), 4) + body;
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline Bytes fmt_body(int tag, int channels, int rate, int width) {
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * width, 4) +
           le(channels * width, 2) + le(width * 8, 2);
}

inline Bytes riff(const Bytes& chunks) {
    return text("RIFF") + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + text("WAVE") +
           chunks;
}

inline Bytes pcm_wav(int channels, int width, int rate, const Bytes& data) {
    return riff(chunk("fmt ", fmt_body(1, channels, rate, width)) + chunk("data", data));
}

// One sample of `width` bytes whose upper 16 bits are `value` (an 8-bit sample keeps the
// upper 8 bits, unsigned); the lower bytes hold filler that widening must drop.
inline void append_sample(Bytes& out, int value, int width) {
    if (width == 1) {
        out.push_back(static_cast<std::uint8_t>((value >> 8) + 128));
        return;
    }
    for (int i = 0; i < width - 2; ++i) {
        out.push_back(0x5A);
    }
    append_le(out, static_cast<std::uint16_t>(value), 2);
}

// The 44-byte header of a 16-bit mono file.
inline Bytes mono16_header(int rate, std::uint32_t data_size) {
    return text("RIFF") + le(36 + data_size, 4) + text("WAVE") + text("fmt ") + le(16, 4) +
           le(1, 2) + le(1, 2) + le(rate, 4) + le(2 * rate, 4) + le(2, 2) + le(16, 2) +
           text("data") + le(data_size, 4);
}

}  // namespace vozelim::test
