// libFuzzer target for the text splitter's promises, for both services' rules: every piece
// within the limit, valid UTF-8, trimmed and not empty, no entity cut, nothing but white
// space lost, and the whole text gone through (a split that stops advancing never returns
// and fails as a time-out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "engines/edge/edge_protocol.h"

namespace {

std::size_t sequence_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The text without the white space that trimming and cutting may drop.
std::string without_white_space(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
        const std::string_view character = text.substr(at, length);
        if (!vozelim::trim(character).empty())
            out += character;
        at += length;
    }
    return out;
}

bool entities_whole(std::string_view piece) {
    for (std::size_t at = piece.find('&'); at != std::string_view::npos;
         at = piece.find('&', at + 1)) {
        const std::string_view rest = piece.substr(at);
        bool known = false;
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            known = known || rest.substr(0, std::char_traits<char>::length(entity)) == entity;
        if (!known)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const bool xml = data[0] & 1;
    const std::size_t limit = vozelim::kMinSplitLimit + data[1];
    const std::string_view raw(reinterpret_cast<const char*>(data) + 2, size - 2);
    // What each service's client hands the splitter: valid UTF-8, escaped for Edge.
    const std::string text =
        xml ? vozelim::edge::prepare_text(raw) : vozelim::utf8_replace_invalid(raw);
    const std::vector<std::string> pieces = vozelim::split_text(
        text, limit, xml ? vozelim::EntityRule::KeptWhole : vozelim::EntityRule::None);

    std::string joined;
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece.size() > limit ||
            vozelim::utf8_replace_invalid(piece) != piece || vozelim::trim(piece) != piece ||
            (xml && !entities_whole(piece)))
            std::abort();
        joined += piece;
    }
    if (without_white_space(joined) != without_white_space(text))
        std::abort();
    return 0;
}
