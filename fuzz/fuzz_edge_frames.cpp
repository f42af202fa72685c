// libFuzzer target for the Edge service's frames: the first byte picks a text or a binary
// frame. Text frames always parse; audio frames give bytes inside the frame or fail with
// ProtocolError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engines/edge/edge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view frame(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        const vozelim::edge::TextFrame text = vozelim::edge::parse_text_frame(frame);
        for (const auto& [name, value] : text.headers) {
            for (const char c : name) {
                if (c >= 'A' && c <= 'Z')
                    std::abort();  // names are compared in lower case
            }
            if (value.find("\r\n") != std::string::npos)
                std::abort();
        }
        if (text.body.size() > frame.size())
            std::abort();
        (void)text.path();
        return 0;
    }
    try {
        const std::string audio = vozelim::edge::parse_audio_frame(frame);
        if (frame.size() < 2 || audio.size() > frame.size() - 2 ||
            frame.substr(frame.size() - audio.size()) != audio)
            std::abort();
    } catch (const vozelim::edge::ProtocolError&) {
    }
    return 0;
}
