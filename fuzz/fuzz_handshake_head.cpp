// libFuzzer target for the reader of a refused handshake's answer head: any bytes give
// either no status or one from 100 to 599, and single-line texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engines/edge/edge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vozelim::edge::HandshakeHead head = vozelim::edge::parse_handshake_head(bytes);
    if (head.status != 0 && (head.status < 100 || head.status > 599))
        std::abort();
    if (head.status != 0 && bytes.find("HTTP/") == std::string_view::npos)
        std::abort();
    if (head.status == 0 && (!head.reason.empty() || !head.date.empty()))
        std::abort();
    if (head.reason.find("\r\n") != std::string_view::npos ||
        head.date.find("\r\n") != std::string_view::npos)
        std::abort();
    return 0;
}
