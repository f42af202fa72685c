// libFuzzer target for the lenient Base64 decoder: any text either decodes to at most
// three bytes per four digits or fails with Base64Error; canonical Base64 decodes as Qt
// decodes it.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engines/google/base64.h"

namespace {

bool is_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Digits only, in groups of four, with one or two "=" completing the last group.
bool is_canonical(std::string_view text) {
    if (text.size() % 4 != 0)
        return false;
    std::size_t digits = text.size();
    while (digits > 0 && text[digits - 1] == '=')
        --digits;
    if (text.size() - digits > 2)
        return false;
    for (std::size_t i = 0; i < digits; ++i) {
        if (!is_digit(text[i]))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = vozelim::google::decode_base64_lenient(text);
    } catch (const vozelim::google::Base64Error&) {
        if (is_canonical(text))
            std::abort();
        return 0;
    }
    if (bytes.size() > size / 4 * 3 + 2)
        std::abort();
    if (is_canonical(text)) {
        const auto qt = QByteArray::fromBase64Encoding(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!qt || QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())) != *qt)
            std::abort();
    }
    return 0;
}
