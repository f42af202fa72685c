/*
 * Replaces every appearance of an API key in a text with "***". mask_key walks the text and at
 * each position tries three readers in turn: json_match against the key's code points, json_match
 * against the key's bytes read as Latin-1, and percent_match against its raw bytes. The first
 * non-zero length wins and that span is skipped; otherwise one byte is copied. json_char_at and
 * utf8_at decode one character at a time, so escaped and plain forms may mix freely inside a
 * match.
 */
#include "engines/google/key_mask.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "common/text.h"

namespace vozelim::google {
namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The value of `count` hex digits at `at`, or nothing.
std::optional<unsigned> hex_at(std::string_view text, std::size_t at, std::size_t count) {
    // With too few characters left, as with "%4" at the end, there is no value.
    if (at + count > text.size())
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto digit = hex_digit(text[at + i]);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

// One UTF-8 sequence at `at` (an invalid byte stands for itself, as the key's own bytes
// would), with its length.
std::pair<char32_t, std::size_t> utf8_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    // An ASCII byte or a stray continuation byte needs nothing more, and a byte from 0xF8 up or a
    // sequence running past the end stands alone; C3 A9 decodes to U+00E9 with length 2.
    const std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (need == 0 || lead >= 0xF8 || at + need >= text.size())
        return {lead, 1};
    // 0x3F >> need keeps the lead byte's payload bits: five for two-byte, four for three-byte and
    // three for four-byte sequences.
    char32_t cp = lead & (0x3F >> need);
    for (std::size_t i = 1; i <= need; ++i) {
        if (!is_utf8_continuation(text[at + i]))
            return {lead, 1};
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    return {cp, need + 1};
}

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto [cp, length] = utf8_at(text, at);
        out.push_back(cp);
        at += length;
    }
    return out;
}

// The UTF-8 bytes of the key, each read as a Latin-1 character.
std::vector<char32_t> latin1_code_points(std::string_view key) {
    std::vector<char32_t> out;
    for (const char c : key)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// One character of JSON string text at `at`: an escape or a plain character.
std::pair<char32_t, std::size_t> json_char_at(std::string_view text, std::size_t at) {
    if (text[at] != '\\' || at + 1 >= text.size())
        return utf8_at(text, at);
    switch (text[at + 1]) {
        case '"':
        case '\\':
        case '/':
            return {static_cast<char32_t>(text[at + 1]), 2};
        case 'b':
            return {U'\b', 2};
        case 'f':
            return {U'\f', 2};
        case 'n':
            return {U'\n', 2};
        case 'r':
            return {U'\r', 2};
        case 't':
            return {U'\t', 2};
        case 'u':
            break;
        default:
            return utf8_at(text, at);
    }
    const auto unit = hex_at(text, at + 2, 4);
    if (!unit)
        return utf8_at(text, at);
    if (*unit >= 0xD800 && *unit <= 0xDBFF && text.substr(at + 6, 2) == "\\u") {
        const auto low = hex_at(text, at + 8, 4);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF)
            return {0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), 12};
    }
    return {*unit, 6};
}

// The length of the key's JSON-escaped form starting at `at`, or 0.
std::size_t json_match(std::string_view text, std::size_t at, const std::vector<char32_t>& key) {
    std::size_t pos = at;
    for (const char32_t wanted : key) {
        if (pos >= text.size())
            return 0;
        const auto [cp, length] = json_char_at(text, pos);
        if (cp != wanted)
            return 0;
        pos += length;
    }
    return pos - at;
}

// The length of the key's percent-encoded form starting at `at`, or 0.
std::size_t percent_match(std::string_view text, std::size_t at, std::string_view key) {
    std::size_t pos = at;
    for (const char wanted : key) {
        if (pos >= text.size())
            return 0;
        // An escape is tried first and a plain byte second, so both "%3D" and "=" match a key's
        // "="; "+" matches a space, as in form encoding.
        if (text[pos] == '%') {
            const auto byte = hex_at(text, pos + 1, 2);
            if (byte && static_cast<char>(*byte) == wanted) {
                pos += 3;
                continue;
            }
        }
        if (text[pos] == wanted || (wanted == ' ' && text[pos] == '+')) {
            ++pos;
            continue;
        }
        return 0;
    }
    return pos - at;
}

}  // namespace

std::string mask_key(std::string_view text, std::string_view key) {
    if (key.empty())
        return std::string(text);
    const std::vector<char32_t> characters = code_points(key);
    const std::vector<char32_t> latin1 = latin1_code_points(key);
    std::string out;
    out.reserve(text.size());
    // After a match the scan resumes past it, so overlapping appearances mask only the first: the
    // key "aa" in "aaa" gives "***a".
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = json_match(text, at, characters);
        if (length == 0)
            length = json_match(text, at, latin1);
        if (length == 0)
            length = percent_match(text, at, key);
        if (length > 0) {
            out += "***";
            at += length;
        } else {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace vozelim::google
