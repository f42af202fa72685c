// Converting ten minutes of 44.1 kHz stereo 16-bit audio to the EchoLink profile, against
// just reading the same file from the page cache; with the high-quality method, against
// sox (the tool repeater operators use) and against libsoxr alone on the same samples held
// in memory. The ratios and the conversion's peak memory are printed at the end.
#include <benchmark/benchmark.h>
#include <soxr.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::string sox_dest = (folder / "sox.wav").string();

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

// The wall time of one run of each, for the ratios; and the peak resident memory of one
// conversion, measured in a child of its own started before any benchmark runs, so that no
// other memory counts, with what the child started with and its wall time: a cold run,
// whose memory is all new to the process.
struct Figures {
    double high_quality = 0;
    double sox = 0;
    double soxr_one_shot = 0;
    double soxr_blocks = 0;
    double peak_mib = 0;
    double start_mib = 0;
    double cold_seconds = 0;
};

Figures& figures() {
    static Figures instance;
    return instance;
}

// Runs the loop of `state` and returns the wall time of one pass.
template <typename F>
double timed(benchmark::State& state, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f();
    }
    const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
    return total.count() / static_cast<double>(state.iterations());
}

vozelim::ConversionOptions high_quality_normalised() {
    vozelim::ConversionOptions options;
    options.method = vozelim::ResampleMethod::HighQuality;
    options.normalize = true;
    return options;
}

// The resident memory of the process now, in KiB (Linux).
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void measure_conversion_memory() {
    figures().start_mib = static_cast<double>(resident_kib()) / 1024;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        vozelim::convert_wav_pcm16_mono(files().source, files().dest, 8000,
                                        high_quality_normalised());
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) {
        throw std::runtime_error("the conversion's child failed");
    }
    figures().peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
    figures().cold_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ConvertToEchoLinkNormalisedHighQuality(benchmark::State& state) {
    files();  // made before the timing starts
    figures().high_quality = timed(state, [] {
        vozelim::convert_wav_pcm16_mono(files().source, files().dest, 8000,
                                        high_quality_normalised());
    });
    state.counters["peak_rss_MiB"] = figures().peak_mib;
    state.counters["output_MiB"] = static_cast<double>(fs::file_size(files().dest)) / (1 << 20);
}

void BM_SoxToEchoLinkNormalised(benchmark::State& state) {
    files();  // made before the timing starts
    const std::string command =
        "sox '" + files().source + "' -r 8000 -c 1 -b 16 '" + files().sox_dest + "' norm";
    figures().sox = timed(state, [&] {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
        }
    });
}

// The source's samples mixed to mono, in memory, as libsoxr takes them.
std::vector<float> mono_source() {
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(kSourceRate) * kSeconds);
    std::FILE* file = vozelim::open_for_reading(files().source);
    std::vector<std::uint8_t> block(kReadBlock);
    std::fseek(file, 44, SEEK_SET);
    while (const std::size_t n = std::fread(block.data(), 4, block.size() / 4, file)) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto left = static_cast<std::int16_t>(block[4 * i] | (block[4 * i + 1] << 8));
            const auto right =
                static_cast<std::int16_t>(block[4 * i + 2] | (block[4 * i + 3] << 8));
            mono.push_back(0.5f * static_cast<float>(left + right));
        }
    }
    std::fclose(file);
    return mono;
}

// The mono samples in memory, room for the output, and the settings the conversion gives
// libsoxr.
struct SoxrRun {
    std::vector<float> in = mono_source();
    std::vector<float> out = std::vector<float>(in.size() * 8000 / kSourceRate + 16);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
};

// libsoxr's one-shot call at the same quality as the conversion: the floor of the work.
void BM_SoxrOneShotInMemory(benchmark::State& state) {
    SoxrRun r;
    figures().soxr_one_shot = timed(state, [&] {
        std::size_t done = 0;
        soxr_oneshot(kSourceRate, 8000, 1, r.in.data(), r.in.size(), nullptr, r.out.data(),
                     r.out.size(), &done, &r.io, &r.quality, &r.runtime);
        benchmark::DoNotOptimize(done);
    });
}

// The same samples through libsoxr's stream calls in blocks, as the conversion feeds it.
void BM_SoxrBlocksInMemory(benchmark::State& state) {
    SoxrRun r;
    const std::vector<float>& in = r.in;
    std::vector<float>& out = r.out;
    constexpr std::size_t kBlock = 65536;
    figures().soxr_blocks = timed(state, [&] {
        soxr_t soxr = soxr_create(kSourceRate, 8000, 1, nullptr, &r.io, &r.quality, &r.runtime);
        std::size_t made = 0;
        for (std::size_t at = 0; at < in.size();) {
            std::size_t taken = 0;
            std::size_t done = 0;
            soxr_process(soxr, in.data() + at, std::min(kBlock, in.size() - at), &taken,
                         out.data() + made, out.size() - made, &done);
            at += taken;
            made += done;
        }
        for (std::size_t done = 1; done > 0; made += done) {
            soxr_process(soxr, nullptr, 0, nullptr, out.data() + made, out.size() - made, &done);
        }
        soxr_delete(soxr);
        benchmark::DoNotOptimize(made);
    });
}

void print_summary() {
    const Figures& s = figures();
    if (s.high_quality <= 0) {
        return;
    }
    const double output_mib = static_cast<double>(fs::file_size(files().dest)) / (1 << 20);
    std::printf("\nHigh-quality conversion, 10 min of 44.1 kHz stereo to 8000 Hz, normalised:\n");
    std::printf("  %.0f ms a run (a cold run, in a process of its own: %.0f ms)\n",
                s.high_quality * 1000, figures().cold_seconds * 1000);
    if (s.sox > 0) {
        std::printf("  sox ... norm: %.0f ms, %.1f times as long (goal: at least 5)\n",
                    s.sox * 1000, s.sox / s.high_quality);
    }
    if (s.soxr_one_shot > 0) {
        std::printf(
            "  libsoxr one-shot in memory: %.0f ms; the conversion takes %.2f times as "
            "long (goal: at most 1.5)\n",
            s.soxr_one_shot * 1000, s.high_quality / s.soxr_one_shot);
    }
    if (s.soxr_blocks > 0) {
        std::printf(
            "  libsoxr in blocks in memory: %.0f ms; the conversion takes %.2f times as "
            "long\n",
            s.soxr_blocks * 1000, s.high_quality / s.soxr_blocks);
    }
    std::printf(
        "  peak memory %.1f MiB (%.1f MiB at the start) for %.1f MiB of output: "
        "%.1f MiB above it (goal: at most 40)\n",
        figures().peak_mib, figures().start_mib, output_mib, figures().peak_mib - output_mib);
}

}  // namespace

BENCHMARK(BM_ReadFileInBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToEchoLinkNormalised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToEchoLinkNormalisedHighQuality)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);
BENCHMARK(BM_SoxToEchoLinkNormalised)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoxrOneShotInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoxrBlocksInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    files();
    measure_conversion_memory();
    benchmark::RunSpecifiedBenchmarks();
    print_summary();
    benchmark::Shutdown();
    return 0;
}
