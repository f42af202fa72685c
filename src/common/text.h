#pragma once

#include <string>
#include <string_view>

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

}  // namespace vozelim
