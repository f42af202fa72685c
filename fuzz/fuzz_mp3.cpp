// libFuzzer target for the MP3 decoder's wrapper: any bytes either decode into whole frames
// of one or two channels at a rate MPEG audio has, or fail with std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "audio/mp3_decoder.h"
#include "scratch_folder.h"

namespace {

bool is_mpeg_rate(int rate) {
    for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        if (rate == r) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = vozelim::fuzz::ScratchFolder::get().write("in.mp3", data, size);
    try {
        const vozelim::DecodedAudio audio = vozelim::decode_mp3_file(path);
        if (audio.channels < 1 || audio.channels > 2 || !is_mpeg_rate(audio.sample_rate) ||
            audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0) {
            std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
