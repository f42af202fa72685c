#pragma once

#include <cstdint>

namespace vozelim {

// Little-endian numbers in byte buffers, independent of the machine's own byte order.

inline std::uint16_t load_le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// The low 16 bits of `value`.
inline void store_le16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void store_le32(std::uint8_t* p, std::uint32_t value) {
    store_le16(p, value);
    store_le16(p + 2, value >> 16);
}

}  // namespace vozelim
