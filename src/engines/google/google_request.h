#pragma once

#include <string>
#include <string_view>

// What the Google worker sends: its JSON text, written by hand so that the body is byte
// for byte what the service's own clients send.
namespace vozelim::google {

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

}  // namespace vozelim::google
