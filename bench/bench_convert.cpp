// Converting ten minutes of 44.1 kHz stereo 16-bit audio to the EchoLink profile, against
// just reading the same file from the page cache.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/file_io.h"
#include "audio/wav_convert.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++
constexpr int kSourceRate = 44100;
constexpr int kSeconds = 600;
constexpr std::size_t kReadBlock = 256 * 1024;  // the block size of the conversion

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Written a second at a time, so that making the file does not raise the peak memory
// that the conversion is measured by.
void write_source(const std::string& path) {
    const std::uint32_t frames = kSourceRate * kSeconds;
    std::vector<std::uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(bytes, 36 + frames * 4, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, 2, 2);
    put(bytes, kSourceRate, 4);
    put(bytes, kSourceRate * 4, 4);
    put(bytes, 4, 2);
    put(bytes, 16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(bytes, frames * 4, 4);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    for (int second = 0; second < kSeconds; ++second) {
        bytes.clear();
        for (int i = 0; i < kSourceRate; ++i) {
            const double t = static_cast<double>(second * kSourceRate + i) / kSourceRate;
            put(bytes, static_cast<std::uint16_t>(std::lround(12000 * std::sin(2 * kPi * 440 * t))),
                2);
            put(bytes, static_cast<std::uint16_t>(std::lround(9000 * std::sin(2 * kPi * 659 * t))),
                2);
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    // Written back to disk before the timing starts, so that the writeback does not run
    // beside the measured reads; the pages stay cached.
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
}

struct Files {
    fs::path folder = fs::temp_directory_path() / "vozelim_bench_convert";
    std::string source = (folder / "source.wav").string();
    std::string dest = (folder / "echolink.wav").string();

    Files() {
        fs::create_directories(folder);
        write_source(source);
    }
    ~Files() { fs::remove_all(folder); }
};

Files& files() {
    static Files instance;
    return instance;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadFileInBlocks(benchmark::State& state) {
    files();  // made before the timing starts
    std::vector<std::uint8_t> block(kReadBlock);
    for (auto _ : state) {
        std::FILE* file = vozelim::open_for_reading(files().source);
        std::size_t total = 0;
        while (const std::size_t n = std::fread(block.data(), 1, block.size(), file)) {
            total += n;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
}

void BM_ConvertToEchoLinkNormalised(benchmark::State& state) {
    files();  // made before the timing starts
    for (auto _ : state) {
        vozelim::convert_wav_pcm16_mono(files().source, files().dest, 8000, true);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024;
    state.counters["output_MiB"] = static_cast<double>(fs::file_size(files().dest)) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_ReadFileInBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToEchoLinkNormalised)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
