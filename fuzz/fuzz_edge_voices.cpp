// libFuzzer target for the Edge voice list: any body is no list, a list of records, or a
// ProtocolError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engines/edge/edge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto records = vozelim::edge::parse_voice_list(
            std::string_view(reinterpret_cast<const char*>(data), size));
        if (records && records->size() > size)
            std::abort();
    } catch (const vozelim::edge::ProtocolError&) {
    }
    return 0;
}
