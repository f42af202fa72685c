// Decoding one minute of 24 kHz mono MP3 (what the Edge service sends) and writing it as a
// WAV file, as the Edge worker does for every synthesis.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/mp3_decoder.h"
#include "audio/wav_io.h"

namespace {

namespace fs = std::filesystem;

struct Files {
    fs::path folder = fs::temp_directory_path() / "vozelim_bench_mp3";
    std::string mp3 = (folder / "speech.mp3").string();
    std::string wav = (folder / "speech.wav").string();

    Files() {
        fs::create_directories(folder);
        const std::string source = (folder / "source.wav").string();
        // A voice-like signal: a gliding tone under pink noise, at Edge's 48 kbit/s.
        const std::string command = "sox -n -r 24000 -c 1 -b 16 '" + source +
                                    "' synth 60 sine 150-900 synth pinknoise mix vol 0.5 && "
                                    "lame --quiet -b 48 '" +
                                    source + "' '" + mp3 + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("sox and lame are needed to make the MP3");
        }
    }
    ~Files() { fs::remove_all(folder); }
};

Files& files() {
    static Files instance;
    return instance;
}

void BM_DecodeMinuteOfMp3ToWav(benchmark::State& state) {
    files();  // made before the timing starts
    for (auto _ : state) {
        const vozelim::DecodedAudio audio = vozelim::decode_mp3_file(files().mp3);
        vozelim::create_parent_folders(files().wav);
        vozelim::write_wav(files().wav, {audio.channels, 2, audio.sample_rate},
                           reinterpret_cast<const std::uint8_t*>(audio.samples.data()),
                           audio.samples.size() * 2);
    }
    state.counters["wav_MiB"] = static_cast<double>(fs::file_size(files().wav)) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_DecodeMinuteOfMp3ToWav)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
