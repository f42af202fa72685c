#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vozelim::google {

class Base64Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes standard Base64 leniently: characters outside the alphabet are skipped, the
// "=" that complete a group end the decoding and whatever follows them is ignored.
// Throws Base64Error when the last group is left incomplete.
std::vector<std::uint8_t> decode_base64_lenient(std::string_view text);

}  // namespace vozelim::google
