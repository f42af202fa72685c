// libFuzzer target for Google's answers: any body is a voice list of usable voices and a
// synthesis answer whose audio is either the samples of a 16-bit mono WAV or refused with
// an exception of the kinds the worker reports; and as the body of an error answer, the
// worker's failure text is told by its message or kept whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/google/base64.h"
#include "engines/google/google_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string status = "HTTP 400 Bad Request";
    const std::string refusal = status + vozelim::google::kAnswerBodySeparator +
                                std::string(reinterpret_cast<const char*>(data), size);
    const std::string summary = vozelim::google::google_failure_summary(refusal);
    if (summary != refusal && summary.compare(0, status.size() + 2, status + ": ") != 0)
        std::abort();
    QJsonObject answer;
    try {
        answer = vozelim::google::parse_google_answer(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (const vozelim::GoogleVoiceInfo& voice : vozelim::google::google_voices(answer)) {
        if (voice.name.empty() || voice.gender.empty() || voice.language_codes.empty())
            std::abort();
        for (const std::string& code : voice.language_codes) {
            if (code.empty())
                std::abort();
        }
    }
    const std::string audio_text = vozelim::google::google_text(answer.value("audioContent"));
    if (audio_text.empty())
        return 0;
    std::vector<std::uint8_t> audio;
    try {
        audio = vozelim::google::decode_base64_lenient(audio_text);
    } catch (const vozelim::google::Base64Error&) {
        return 0;
    }
    std::vector<std::uint8_t> samples = {1, 2};
    try {
        vozelim::google::append_google_samples(audio, 24000, samples);
    } catch (const std::runtime_error&) {
        if (samples.size() != 2)
            std::abort();  // a refused answer adds nothing
        return 0;
    }
    if (samples.size() % 2 != 0 || samples.size() - 2 > audio.size())
        std::abort();
    return 0;
}
