#include "engines/google/base64.h"

#include <string>

namespace vozelim::google {
namespace {

// The value of a Base64 digit, or -1 for a character outside the alphabet.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::vector<std::uint8_t> decode_base64_lenient(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int digits = 0;   // digits of the current group
    int padding = 0;  // "=" seen since the last digit
    for (const char c : text) {
        if (c == '=') {
            // Only "=" that complete a group of at least two digits count as padding.
            if (digits >= 2 && digits + ++padding >= 4) {
                if (digits == 2) {
                    out.push_back(static_cast<std::uint8_t>(group >> 4));
                } else {
                    out.push_back(static_cast<std::uint8_t>(group >> 10));
                    out.push_back(static_cast<std::uint8_t>(group >> 2));
                }
                return out;
            }
            continue;
        }
        const int value = sextet(c);
        if (value < 0)
            continue;
        padding = 0;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++digits == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    if (digits != 0) {
        throw Base64Error("Base64 incompleto: o último grupo tem " + std::to_string(digits) +
                          (digits == 1 ? " caractere" : " caracteres") + " de 4");
    }
    return out;
}

}  // namespace vozelim::google
