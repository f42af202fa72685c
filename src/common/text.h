#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim {

// Removes leading and trailing white space in the Unicode sense (no-break space included)
// from UTF-8 text. Bytes that are not valid UTF-8 are never removed.
std::string trim(std::string_view text);

// Lower-cases ASCII letters only; enough for the program's ASCII keyword tests.
std::string ascii_lower(std::string_view text);

// One UTF-8 sequence read at a position.
struct Utf8Sequence {
    char32_t code_point;  // meaningful only when valid
    std::size_t length;   // bytes consumed: the sequence, or its maximal invalid part
    bool valid;
};

// Decodes the sequence at `pos` (< text.size()). An invalid sequence consumes its maximal
// subpart (the longest prefix that could still begin a valid sequence), at least one byte.
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// Text saved in the Windows code page of Western Europe and Brazil (Windows-1252), as UTF-8.
std::string windows_1252_to_utf8(std::string_view bytes);

// Calls `line` with each line of `content` and its number (1 for the first), without its
// line end ("\n" or "\r\n"); a leading UTF-8 byte-order mark is not part of the first.
void for_each_line(std::string_view content,
                   const std::function<void(int number, std::string_view line)>& line);

// True for the bytes that continue a UTF-8 sequence (10xxxxxx): no character starts there.
inline bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Decodes UTF-8, replacing every invalid sequence with U+FFFD.
std::string utf8_replace_invalid(std::string_view bytes);

// Decodes UTF-8, dropping every invalid sequence.
std::string utf8_drop_invalid(std::string_view bytes);

// Whether a split may fall inside "&...;": XML-escaped text keeps its entities whole.
enum class EntityRule { None, KeptWhole };

// The smallest limit `split_text` takes: room for any UTF-8 character and any entity.
constexpr std::size_t kMinSplitLimit = 16;

// Splits valid UTF-8 text into trimmed, non-empty pieces of at most `limit` bytes, each cut
// at the last newline, else the last space, else the last character boundary within the
// limit (before an entity left open there, under EntityRule::KeptWhole). Every piece
// advances through the text, whatever it holds. Throws std::invalid_argument for a limit
// below kMinSplitLimit.
std::vector<std::string> split_text(std::string_view text, std::size_t limit, EntityRule entities);

}  // namespace vozelim
