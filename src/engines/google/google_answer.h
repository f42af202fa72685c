#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/voice_info.h"

// What the Google worker makes of the service's answers.
namespace vozelim::google {

// The Google worker's refusal of an answer it cannot use, and its form with a reason:
// "Resposta inválida do Google TTS: {why}".
extern const char kInvalidAnswerText[];
std::runtime_error google_invalid_answer(const std::string& why);

// The worker's failure text for an answer the service refused: "HTTP {status} {reason}",
// then kAnswerBodySeparator and the body when it has one.
extern const char kAnswerBodySeparator[];

// Such a failure text as one line tells it: an error answer in the service's JSON by its
// message, "HTTP 403 Forbidden: {message}"; any other text as it is.
std::string google_failure_summary(const std::string& text);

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

}  // namespace vozelim::google
