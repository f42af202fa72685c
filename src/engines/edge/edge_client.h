#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/edge/edge_protocol.h"
#include "engines/frame/events.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace vozelim::edge {

class EdgeConnection;

// Everything the service side may change, with the values the service uses today.
// Tests point the two bases at local servers (http://127.0.0.1:PORT, ws://127.0.0.1:PORT).
struct EdgeClientSettings {
    std::string voice_list_base = "https://speech.platform.bing.com";
    std::string websocket_base = "wss://speech.platform.bing.com";
    std::string base_path = "/consumer/speech/synthesize/readaloud";
    std::string trusted_client_token = "6A5AA1D4EAFF4E9FB37E23D68491D6F4";
    std::string browser_version = "143.0.3650.75";
    std::string user_agent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/143.0.0.0 Safari/537.36 Edg/143.0.0.0";
    std::string sec_ch_ua =
        "\" Not;A Brand\";v=\"99\", \"Microsoft Edge\";v=\"143\", \"Chromium\";v=\"143\"";
    std::string accept_language = "en-US,en;q=0.9";
    std::string origin = "chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold";
    std::string output_format = "audio-24khz-48kbitrate-mono-mp3";
    // Each bounds one wait: for the voice list's connection, for the WebSocket handshake,
    // for the next message of a turn.
    int voice_list_timeout_ms = 15000;
    int connect_timeout_ms = 15000;
    int receive_timeout_ms = 30000;
};

using EdgeVoiceRecord = edge::VoiceRecord;

// A failure of the service or of the connection to it; what() is a Portuguese description.
class EdgeError : public frame::KindedFailure {
  public:
    explicit EdgeError(const std::string& what, frame::FailureKind kind = frame::FailureKind::Other)
        : frame::KindedFailure(what, kind) {}
};

// The Edge read-aloud service. Each operation runs to completion on a local event loop of
// the calling thread, which must be the thread that created the client. One synthesis
// connection is kept open between requests, as long as the service keeps it.
class EdgeClient {
  public:
    explicit EdgeClient(EdgeClientSettings settings = {});
    ~EdgeClient();
    EdgeClient(const EdgeClient&) = delete;
    EdgeClient& operator=(const EdgeClient&) = delete;

    // The voices in service order; nothing when the service sent no list. Throws EdgeError.
    std::optional<std::vector<EdgeVoiceRecord>> list_voices();

    // Speaks `text` with the voice (short name) and prosody texts into `mp3_path`, replacing
    // its content; long texts go in several requests whose audio follows in order.
    // Throws net::ServiceBusy when the service says to try later (a busy refusal, a
    // connection closed before any audio), EdgeError for every other failure.
    void synthesize_to_file(const std::string& text, const std::string& voice,
                            const std::string& rate, const std::string& volume,
                            const std::string& mp3_path);

  private:
    QNetworkRequest _voice_list_request() const;
    QNetworkRequest _synthesis_request() const;
    void _speak_chunk(const std::string& voice_long_name, const std::string& rate,
                      const std::string& volume, const std::string& escaped_chunk, std::FILE* out);

    EdgeClientSettings _settings;
    std::unique_ptr<QNetworkAccessManager> _network;
    // The synthesis connection kept from one turn to the next.
    std::unique_ptr<EdgeConnection> _connection;
};

// Seconds added to this computer's clock when tokens are made, learned from the Date of
// a refused request. Shared by every client of the process.
long long edge_clock_correction();
void set_edge_clock_correction(long long seconds);

}  // namespace vozelim::edge
