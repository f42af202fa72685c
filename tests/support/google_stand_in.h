#pragma once

#include <QByteArray>

#include "support/local_http_server.h"
#include "support/recorded_request.h"

namespace vozelim::test {

// The sample rate a synthesis request asks Google for (audioConfig.sampleRateHertz).
int requested_sample_rate(const RecordedRequest& request);

// Google's answer to a synthesis: the whole LINEAR16 WAV file, base64 in "audioContent".
ScriptedReply google_audio_reply(const QByteArray& wav);

}  // namespace vozelim::test
