#include "audio/mp3_decoder.h"

#include <mpg123.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "audio/file_io.h"
#include "common/system_error.h"

namespace vozelim {
namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// The decoder reads through our FILE*, so that paths are opened the same (UTF-8) way on
// every platform.
mpg123_ssize_t read_file(void* file, void* out, size_t size) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const size_t n = std::fread(out, 1, size, f);
    return (n == 0 && std::ferror(f)) ? -1 : static_cast<mpg123_ssize_t>(n);
}

off_t seek_file(void* file, off_t offset, int whence) {
    std::FILE* f = static_cast<std::FILE*>(file);
    if (std::fseek(f, static_cast<long>(offset), whence) != 0) {
        return -1;
    }
    return static_cast<off_t>(std::ftell(f));
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Não foi possível decodificar o MP3 " + path + ": " + reason);
}

// The decoder's failures in the user's words (its own texts are English); one the program
// cannot meet is named by its code.
std::string error_text(int code) {
    switch (code) {
        case MPG123_OUT_OF_MEM:
        case MPG123_NO_BUFFERS:
        case MPG123_ERR_16TO8TABLE:
            return "memória insuficiente";
        case MPG123_ERR_READER:
        case MPG123_BAD_FILE:
            return "erro ao ler o arquivo";
        case MPG123_OUT_OF_SYNC:
        case MPG123_RESYNC_FAIL:
            return "o arquivo está corrompido (nenhum dado MPEG válido adiante)";
        case MPG123_BAD_RATE:
        case MPG123_BAD_CHANNEL:
        case MPG123_BAD_OUTFORMAT:
            return "formato de áudio não suportado";
        case MPG123_NO_SEEK:
        case MPG123_NO_RELSEEK:
        case MPG123_LSEEK_FAILED:
            return "não foi possível avançar no arquivo";
        case MPG123_LFS_OVERFLOW:
            return "arquivo grande demais";
        default:
            return "erro da libmpg123 (código " + std::to_string(code) + ")";
    }
}

[[noreturn]] void fail(const std::string& path, int code) {
    fail(path, error_text(code));
}

// A call's result: a handle's calls answer MPG123_ERR and keep the failure's code.
void check(int result, mpg123_handle* handle, const std::string& path) {
    if (result != MPG123_OK) {
        fail(path, handle != nullptr && result == MPG123_ERR ? mpg123_errcode(handle) : result);
    }
}

// Every rate and channel count the stream has, always as signed 16-bit samples.
void ask_for_16_bit(mpg123_handle* handle, const std::string& path) {
    check(mpg123_format_none(handle), handle, path);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        check(mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16),
              handle, path);
    }
}

}  // namespace

std::optional<std::string> mp3_decoder_load_failure() {
    // Never destroyed: a worker may still decode while the process exits.
    static const auto* failure = [] {
        const int result = mpg123_init();
        return new std::optional<std::string>(
            result == MPG123_OK ? std::nullopt : std::optional<std::string>(error_text(result)));
    }();
    return *failure;
}

DecodedAudio decode_mp3_file(const std::string& path) {
    if (const auto failure = mp3_decoder_load_failure()) {
        fail(path, *failure);
    }
    FilePtr file(open_for_reading(path));
    if (!file) {
        fail(path, system_error_text(errno));
    }
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle) {
        fail(path, error);
    }
    mpg123_handle* h = handle.get();
    check(mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0), h, path);
    ask_for_16_bit(h, path);
    check(mpg123_replace_reader_handle(h, read_file, seek_file, nullptr), h, path);
    check(mpg123_open_handle(h, file.get()), h, path);

    DecodedAudio audio;
    std::vector<unsigned char> block(64 * 1024);
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(h, block.data(), block.size(), &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            check(mpg123_getformat(h, &rate, &channels, &encoding), h, path);
            // One WAV file holds one format: a stream that changes it midway is refused.
            if (audio.channels != 0 &&
                (audio.channels != channels || audio.sample_rate != static_cast<int>(rate))) {
                fail(path, "o formato muda no meio do arquivo");
            }
            audio.channels = channels;
            audio.sample_rate = static_cast<int>(rate);
        } else if (result != MPG123_OK && result != MPG123_DONE) {
            check(result, h, path);
        }
        // The decoder gives samples in the machine's own byte order.
        if (done > 0) {
            const size_t old_size = audio.samples.size();
            audio.samples.resize(old_size + done / sizeof(std::int16_t));
            std::memcpy(audio.samples.data() + old_size, block.data(), done);
        }
        if (result == MPG123_DONE) {
            break;
        }
    }
    if (audio.channels == 0) {
        fail(path, "nenhum quadro de áudio MPEG encontrado");
    }
    return audio;
}

}  // namespace vozelim
