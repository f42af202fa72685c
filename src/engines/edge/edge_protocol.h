#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The wire format of the Edge read-aloud service: its access token, its texts and frames.
// Plain functions without I/O, so every piece can be checked on its own.
namespace vozelim::edge {

// A reply of the service that breaks the protocol; what() is a Portuguese description.
class ProtocolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The service refuses requests longer than this many bytes of escaped text.
constexpr std::size_t kMaxChunkBytes = 4096;

// The Sec-MS-GEC token (version 2) valid for the 5-minute window holding `unix_seconds`.
std::string sec_ms_gec(long long unix_seconds, std::string_view trusted_client_token);

// JavaScript's Date.toString() in UTC: "Tue Oct 13 2026 10:40:00 GMT+0000 (Coordinated
// Universal Time)".
std::string javascript_date(long long unix_seconds);

// An HTTP Date header (RFC 1123, "Tue, 13 Oct 2026 10:40:00 GMT") as Unix seconds.
std::optional<long long> parse_http_date(std::string_view text);

// A random version-4 UUID as 32 lower-case hex digits (ConnectionId, X-RequestId).
std::string random_id();

// 32 random upper-case hex digits for the muid cookie.
std::string random_muid();

// "pt-BR-FranciscaNeural" -> "Microsoft Server Speech Text to Speech Voice (pt-BR,
// FranciscaNeural)"; a name without language and region segments is kept as it is.
std::string long_voice_name(std::string_view short_name);

// & < > " ' as entities.
std::string xml_escape(std::string_view text);

// The text as the service takes it: control characters the service fails on replaced by
// spaces, invalid UTF-8 replaced, XML-escaped.
std::string prepare_text(std::string_view text);

// Escaped text cut into the requests the service takes (see vozelim::split_text), never
// inside an entity.
std::vector<std::string> service_chunks(std::string_view escaped,
                                        std::size_t limit = kMaxChunkBytes);

// The first message of every connection: the audio format wanted.
std::string speech_config_message(std::string_view timestamp, std::string_view output_format);

// One text chunk (already escaped) as SSML; voice, rate and volume are escaped here.
std::string ssml_message(std::string_view request_id, std::string_view timestamp,
                         std::string_view voice_long_name, std::string_view rate,
                         std::string_view volume, std::string_view escaped_text);

// A text message: "Name:value" header lines, an empty line, the body.
struct TextFrame {
    std::map<std::string, std::string> headers;
    std::string body;

    std::string path() const;
};

TextFrame parse_text_frame(std::string_view message);

// The MP3 bytes a binary message carries (possibly none). Throws ProtocolError when the
// header length does not fit, the Path is not "audio", or data comes without a
// Content-Type.
std::string parse_audio_frame(std::string_view message);

// One voice as the service lists it: the members' text forms, untrimmed, empty when
// missing or without a text form.
struct VoiceRecord {
    std::string short_name;
    std::string locale;
    std::string friendly_name;
    std::string gender;
};

// The voices of a voice-list answer in service order; nothing when the body is empty or
// null. Throws ProtocolError when it is not a JSON array.
std::optional<std::vector<VoiceRecord>> parse_voice_list(std::string_view body);

// The status line and Date of an HTTP answer's head: all that a refused handshake tells.
struct HandshakeHead {
    int status = 0;  // 0 until a status line was read
    std::string reason;
    std::string date;
    bool complete = false;  // the head's closing empty line was read
};

// Reads the head at the start of `bytes`, as far as it goes.
HandshakeHead parse_handshake_head(std::string_view bytes);

}  // namespace vozelim::edge
