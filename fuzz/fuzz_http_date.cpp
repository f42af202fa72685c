// libFuzzer target for HTTP dates and the token's clock: a date that parses is a real one
// between 1970 and 9999 and reads back the same from its own fields; the token is made for
// any clock without overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engines/edge/edge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size >= 8) {
        long long clock = 0;
        std::memcpy(&clock, data, sizeof clock);
        if (vozelim::edge::sec_ms_gec(clock, "6A5AA1D4EAFF4E9FB37E23D68491D6F4").size() != 81)
            std::abort();
    }
    const auto seconds = vozelim::edge::parse_http_date(text);
    if (!seconds)
        return 0;
    if (*seconds < 0 || *seconds > 253402300799LL)  // 9999-12-31 23:59:59
        std::abort();
    // "Tue Oct 13 2026 10:40:00 GMT+0000 (…)" holds the fields of "13 Oct 2026 10:40:00 GMT".
    const std::string js = vozelim::edge::javascript_date(*seconds);
    const std::string again = js.substr(8, 2) + " " + js.substr(4, 3) + " " + js.substr(11, 4) +
                              " " + js.substr(16, 8) + " GMT";
    if (vozelim::edge::parse_http_date(again) != seconds)
        std::abort();
    return 0;
}
