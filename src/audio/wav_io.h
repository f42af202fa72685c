#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vozelim {

// Every failure of the WAV reader and writer; what() is a UTF-8 description.
class WavError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WavFormat {
    int channels = 1;
    int sample_width = 2;  // bytes per sample, 1 to 4
    int sample_rate = 0;   // frames per second
};

// A PCM WAV held in memory (for example the audio of an online service): its format and
// the bytes of its data chunk, pointing into the buffer that was parsed.
struct WavView {
    WavFormat format;
    const std::uint8_t* data = nullptr;
    std::size_t data_size = 0;  // whole frames only
};

// Parses a RIFF/WAVE PCM file held in memory. Throws WavError when it is not one.
WavView parse_wav(const std::uint8_t* bytes, std::size_t size);

// True when the bytes begin like a RIFF/WAVE file.
bool looks_like_wav(const std::uint8_t* bytes, std::size_t size);

// What a written file must survive.
enum class Durability {
    // A power cut: the file is written beside `path` under a new name, flushed to disk and
    // renamed over it, and the folder flushed; on failure an existing file is left as it was
    // and nothing stays behind.
    Durable,
    // Nothing: a scratch file of this program's own (a worker's output in the private
    // temporary folder) is written in place and never flushed.
    Scratch,
};

// Writes `path` as a PCM WAV file with the given format and sample bytes (little-endian,
// interleaved). Throws WavError.
void write_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
               std::size_t size, Durability durability = Durability::Durable);

// The same for 16-bit samples held in the machine's own byte order (interleaved when
// `channels` is 2); they are put into little-endian order on the way.
void write_wav_pcm16(const std::string& path, int channels, int sample_rate,
                     std::vector<std::int16_t> samples,
                     Durability durability = Durability::Durable);

// A WAV file written whole beside its destination under a temporary name, neither flushed
// nor in place yet, so that many can be put in place together (commit_wavs). One that is
// dropped uncommitted is removed.
class StagedWav {
  public:
    StagedWav() = default;
    StagedWav(StagedWav&&) noexcept = default;
    StagedWav& operator=(StagedWav&&) noexcept;
    ~StagedWav();

    const std::string& path() const { return _path; }  // the destination as asked for
    bool empty() const { return _file == nullptr; }

  private:
    friend StagedWav stage_wav(const std::string&, const WavFormat&, const std::uint8_t*,
                               std::size_t);
    friend std::vector<std::string> commit_wavs(std::vector<StagedWav>& files);

    // Puts one staged file in place. Throws WavError.
    void commit_wav(StagedWav file);
    struct Closer {
        void operator()(std::FILE* file) const;
    };
    void _discard();

    std::string _path;
    std::string _target_path;  // `_path` with its symbolic links followed
    std::string _temp_path;
    std::unique_ptr<std::FILE, Closer> _file;
};

// Writes `path`'s new content beside it, as write_wav does before its flush. Throws WavError.
StagedWav stage_wav(const std::string& path, const WavFormat& format, const std::uint8_t* data,
                    std::size_t size);
StagedWav stage_wav_pcm16(const std::string& path, int channels, int sample_rate,
                          std::vector<std::int16_t> samples);

// Puts staged files in place so that each destination holds its old content or its new
// one whole at every instant: every file is flushed to disk, then renamed over its
// destination, then every folder they went into is flushed once. Returns, in order, an
// empty text for each file put in place and the failure (in write_wav's words) for each
// left as it was. Empties `files`.
std::vector<std::string> commit_wavs(std::vector<StagedWav>& files);

// Puts one staged file in place. Throws WavError.
void commit_wav(StagedWav file);

// Creates `path`'s folder and every missing folder above it. Throws WavError.
void create_parent_folders(const std::string& path);

}  // namespace vozelim
