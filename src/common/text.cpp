/*
 * Text helpers that work on UTF-8 byte strings. A strict decoder underlies trimming, validation
 * and the two re-encoders. A Windows-1252 converter, a line reader and a size-limited splitter
 * prepare text read from files. decode_at returns the code point and length of one sequence, or on
 * bad input the number of bytes to skip, so every scan advances by at least one byte. split_text
 * cuts at newlines, then at spaces, and only otherwise at a character boundary, trimming each
 * piece and dropping empty ones.
 */
#include "common/text.h"

#include <cstdint>
#include <stdexcept>

namespace vozelim {
namespace {

// pos must lie inside s. Lead bytes C0, C1 and F5 to FF are rejected. The range of the first
// continuation byte is narrowed for E0, ED, F0 and F4, so overlong forms, surrogates and code
// points above 0x10FFFF fail. Example: E2 82 AC gives 0x20AC with length 3.
Utf8Sequence decode_at(std::string_view s, std::size_t pos) {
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
        // A truncated or bad continuation reports length i, so the caller resumes at the offending
        // byte instead of swallowing it.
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
        const Utf8Sequence d = decode_at(bytes, pos);
        if (d.valid) {
            out.append(bytes.substr(pos, d.length));
        } else {
            on_invalid(out);
        }
        pos += d.length;
    }
    return out;
}

// Where a piece of `rest` (longer than `limit`) ends when no separator falls within the
// limit: the last character boundary, moved before an entity the cut would open.
std::size_t hard_cut(std::string_view rest, std::size_t limit, EntityRule entities) {
    std::size_t length = limit;
    // Steps back over at most three continuation bytes so the cut lands on a lead byte;
    // rest[limit] exists because rest is longer than limit.
    for (int i = 0; i < 3 && is_utf8_continuation(rest[length]); ++i)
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
        const Utf8Sequence d = decode_at(text, begin);
        // An invalid byte stops the leading scan, so it is kept as content.
        if (!d.valid || !is_unicode_space(d.code_point))
            break;
        begin += d.length;
    }
    // Scan forward so multi-byte spaces at the end are recognised.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const Utf8Sequence d = decode_at(text, pos);
        pos += d.length;
        // end moves past each non-space and each invalid byte, so spaces after the last of them
        // are left out; "a" followed by U+00A0 keeps only "a".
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

Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t pos) {
    return decode_at(text, pos);
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Sequence d = decode_at(bytes, pos);
        if (!d.valid)
            return false;
        pos += d.length;
    }
    return true;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    // 0x80..0x9F differ from Latin-1; the five bytes the code page leaves undefined keep
    // their C1 code points, as Windows itself decodes them.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 and from 0xA0 up equal their Latin-1 code points; only 0x80 to 0x9F go
        // through the table. Every resulting code point is below 0x10000, so at most three bytes
        // are written.
        const char32_t cp = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

void for_each_line(std::string_view content,
                   const std::function<void(int number, std::string_view line)>& line) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    int number = 0;
    while (!content.empty()) {
        ++number;
        const std::size_t end = content.find('\n');
        std::string_view text = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line(number, text);
    }
}

std::string utf8_replace_invalid(std::string_view bytes) {
    // Each invalid sequence becomes one U+FFFD, written as its three UTF-8 bytes.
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
            // A newline anywhere in the window wins over any space, even a later one.
            std::size_t cut = window.rfind('\n');
            if (cut == std::string_view::npos)
                cut = window.rfind(' ');
            if (cut != std::string_view::npos) {
                // The piece ends before the separator and skip passes over it; "ab cd" with limit
                // 3 gives window "ab c", cut 2, pieces "ab" and "cd".
                length = cut;
                skip = 1;
            } else {
                length = hard_cut(rest, limit, entities);
            }
        }
        // A piece made only of spaces trims to empty and is dropped, while pos still advances past
        // it.
        std::string piece = trim(rest.substr(0, length));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        pos += length + skip;
    }
    return pieces;
}

}  // namespace vozelim
