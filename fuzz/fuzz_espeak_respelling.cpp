// libFuzzer target for eSpeak NG's respelling of any text the local engine is given: it ends,
// opens phoneme input only with its own phonemes, and keeps a text with nothing to respell
// byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engines/local/espeak_respelling.h"

namespace {

// The output with the respelling's own phoneme input taken out.
std::string without_own_phonemes(std::string text) {
    for (const std::string_view own : {"[['E]]", "[['e]]", "[[i]]"}) {
        for (std::size_t at = text.find(own); at != std::string::npos; at = text.find(own, at))
            text.erase(at, own.size());
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string said = vozelim::local::respell_for_espeak(text);
    if (without_own_phonemes(said).find("[[") != std::string::npos)
        std::abort();
    // Without letters there are no words to respell: only "[[" is broken up.
    bool letters = false;
    for (const char c : text)
        letters = letters || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (static_cast<unsigned char>(c) >= 0x80);
    if (!letters && text.find('[') == std::string_view::npos && said != text)
        std::abort();
    return 0;
}
