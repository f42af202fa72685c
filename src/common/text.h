#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim {

// Removes leading and trailing white space in the Unicode sense (no-break space included)
// from UTF-8 text. Bytes that are not valid UTF-8 are never removed.
std::string trim(std::string_view text);

// Lower-cases ASCII letters only; enough for the program's ASCII keyword tests.
std::string ascii_lower(std::string_view text);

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
