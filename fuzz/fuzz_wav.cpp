// libFuzzer target for the WAV parser: any bytes must either parse into a view that lies
// inside them or fail with WavError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/wav_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vozelim::WavView view = vozelim::parse_wav(data, size);
        const std::size_t frame =
            static_cast<std::size_t>(view.format.channels) * view.format.sample_width;
        if (view.data < data || view.data + view.data_size > data + size ||
            view.data_size % frame != 0) {
            std::abort();
        }
    } catch (const vozelim::WavError&) {
    }
    (void)vozelim::looks_like_wav(data, size);
    return 0;
}
