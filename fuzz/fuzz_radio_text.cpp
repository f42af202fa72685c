// libFuzzer target for the radio-text normaliser's promises: whatever the bytes, it ends
// without a fault; valid UTF-8 stays valid UTF-8; text with no digit and no capital letter
// (plain prose) comes out exactly as it went in; and nothing grows without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text.h"
#include "radio_text/radio_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string said = vozelim::radio_text::normalize(text);
    if (vozelim::is_valid_utf8(text) && !vozelim::is_valid_utf8(said))
        std::abort();
    bool plain = true;
    for (const char c : text)
        plain = plain && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z');
    if (plain && said != text)
        std::abort();
    // The longest word said for one typed character is a phonetic word for one letter of a
    // callsign, or a digit's word; "oitocentos e " for one digit of a large number is less.
    if (said.size() > 16 * text.size() + 16)
        std::abort();
    return 0;
}
