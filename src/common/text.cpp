#include "common/text.h"

#include <cstdint>
#include <stdexcept>

namespace vozelim {
namespace {

struct Decoded {
    char32_t code_point;  // meaningful only when valid
    std::size_t length;   // bytes consumed: the sequence, or its maximal invalid part
    bool valid;
};

// Decodes one UTF-8 sequence at `pos`. An invalid sequence consumes its maximal subpart
// (the longest prefix that could still begin a valid sequence), at least one byte.
Decoded decode_at(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t need = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {0, 1, false};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (pos + i >= s.size())
            return {0, i, false};
        const std::uint8_t b = byte(pos + i);
        if (b < low || b > high)
            return {0, i, false};
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

template <typename OnInvalid>
std::string reencode(std::string_view bytes, OnInvalid on_invalid) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decode_at(bytes, pos);
        if (d.valid) {
            out.append(bytes.substr(pos, d.length));
        } else {
            on_invalid(out);
        }
        pos += d.length;
    }
    return out;
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a piece of `rest` (longer than `limit`) ends when no separator falls within the
// limit: the last character boundary, moved before an entity the cut would open.
std::size_t hard_cut(std::string_view rest, std::size_t limit, EntityRule entities) {
    std::size_t length = limit;
    for (int i = 0; i < 3 && is_continuation(rest[length]); ++i)
        --length;
    if (entities == EntityRule::KeptWhole) {
        const std::size_t amp = rest.rfind('&', length - 1);
        // An "&" at the very start with no ";" within the limit opens no entity we could
        // keep whole; cutting before it would never advance.
        if (amp != std::string_view::npos && amp > 0 &&
            rest.substr(amp, length - amp).find(';') == std::string_view::npos)
            length = amp;
    }
    return length;
}

}  // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode_at(text, begin);
        if (!d.valid || !is_unicode_space(d.code_point))
            break;
        begin += d.length;
    }
    // Scan forward so multi-byte spaces at the end are recognised.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const Decoded d = decode_at(text, pos);
        pos += d.length;
        if (!d.valid || !is_unicode_space(d.code_point))
            end = pos;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string utf8_replace_invalid(std::string_view bytes) {
    return reencode(bytes, [](std::string& out) { out.append("\xEF\xBF\xBD"); });
}

std::string utf8_drop_invalid(std::string_view bytes) {
    return reencode(bytes, [](std::string&) {});
}

std::vector<std::string> split_text(std::string_view text, std::size_t limit, EntityRule entities) {
    if (limit < kMinSplitLimit)
        throw std::invalid_argument("split_text: limit too small");
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view rest = text.substr(pos);
        std::size_t length = rest.size();
        std::size_t skip = 0;  // the separator the cut falls on
        if (rest.size() > limit) {
            // A separator right after the limit still leaves a piece of `limit` bytes.
            const std::string_view window = rest.substr(0, limit + 1);
            std::size_t cut = window.rfind('\n');
            if (cut == std::string_view::npos)
                cut = window.rfind(' ');
            if (cut != std::string_view::npos) {
                length = cut;
                skip = 1;
            } else {
                length = hard_cut(rest, limit, entities);
            }
        }
        std::string piece = trim(rest.substr(0, length));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        pos += length + skip;
    }
    return pieces;
}

}  // namespace vozelim
