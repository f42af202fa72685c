#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/voice_info.h"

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

// The Google worker's refusal of an answer it cannot use, and its form with a reason:
// "Resposta inválida do Google TTS: {why}".
extern const char google_invalid_answer_text[];
std::runtime_error google_invalid_answer(const std::string& why);

// A member's text form: numbers and booleans as they read; null, arrays and objects have
// none.
std::string google_text(const QJsonValue& value);

// An answer's body, decoded as UTF-8 with invalid bytes replaced, as a JSON object (empty
// when the JSON is not one). Throws google_invalid_answer when it is not JSON.
QJsonObject parse_google_answer(const QByteArray& body);

// The usable voices of a voice-list answer, in answer order.
std::vector<GoogleVoiceInfo> google_voices(const QJsonObject& answer);

// Google sends LINEAR16 as a whole WAV file; only its samples are sound. Appends them to
// `samples` when it is 16-bit mono PCM at `sample_rate`; anything else is not what was
// asked for, and throws google_invalid_answer.
void append_google_samples(const std::vector<std::uint8_t>& audio, long long sample_rate,
                           std::vector<std::uint8_t>& samples);

}  // namespace vozelim
