/*
 * Reads the sample rate a Google synthesis request asks for, and wraps a WAV as a base64 audio
 * reply.
 */
#include "support/google_stand_in.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vozelim::test {

int requested_sample_rate(const RecordedRequest& request) {
    // A missing field or an unparsable body yields 0.
    return QJsonDocument::fromJson(request.body)
        .object()
        .value("audioConfig")
        .toObject()
        .value("sampleRateHertz")
        .toInt();
}

ScriptedReply google_audio_reply(const QByteArray& wav) {
    return ScriptedReply::json(200, "OK", "{\"audioContent\": \"" + wav.toBase64() + "\"}");
}

}  // namespace vozelim::test
