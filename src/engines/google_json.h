#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim {

// `text` as a JSON string, quotes included, in plain ASCII: \" \\ \b \f \n \r \t, and
// \u with four lower-case hex digits for every other character outside space to tilde
// (a surrogate pair above U+FFFF). Invalid UTF-8 is sent as U+FFFD.
std::string json_string(std::string_view text);

// The body of a Google Cloud synthesis request, member for member in the order and the
// spacing the service's reference clients send:
// {"input": {"text": …}, "voice": {"languageCode": …, "name": …},
//  "audioConfig": {"audioEncoding": "LINEAR16", "sampleRateHertz": …}}
std::string google_synthesis_body(std::string_view text, std::string_view language_code,
                                  std::string_view voice_name, long long sample_rate);

class Base64Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes standard Base64 leniently: characters outside the alphabet are skipped, the
// "=" that complete a group end the decoding and whatever follows them is ignored.
// Throws Base64Error when the last group is left incomplete.
std::vector<std::uint8_t> decode_base64_lenient(std::string_view text);

}  // namespace vozelim
