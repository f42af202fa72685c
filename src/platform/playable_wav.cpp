/*
 * Checks that a WAV path opens, then reads at most its first 12 bytes and throws a Portuguese text
 * unless they look like WAV.
 */
#include "platform/playable_wav.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "audio/file_io.h"
#include "audio/wav_io.h"

namespace vozelim {

void require_readable_wav(const std::string& path) {
    const FilePtr file(open_for_reading(path));
    if (!file)
        throw std::runtime_error("Arquivo de som ilegível");
    std::uint8_t head[12];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (!looks_like_wav(head, got))
        throw std::runtime_error("O arquivo não é WAV");
}

}  // namespace vozelim
