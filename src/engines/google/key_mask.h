#pragma once

#include <string>
#include <string_view>

namespace vozelim::google {

// `text` with every appearance of `key` replaced by "***": as it is, percent-encoded (in
// any mix of escaped and plain bytes, either case of hex digits), JSON-escaped (any mix of
// plain characters and escapes, \uXXXX in either case, surrogate pairs above U+FFFF), and
// its UTF-8 bytes read as Latin-1, as an HTTP reason phrase is. An empty key masks nothing.
std::string mask_key(std::string_view text, std::string_view key);

}  // namespace vozelim::google
