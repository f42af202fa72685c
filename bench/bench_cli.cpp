// vozelim-cli against the way operators make sound packs today, in one run:
//  - a batch of 200 short phrases to normalised SVXLink files, against (a) a shell loop of
//    `espeak-ng -w` and `sox` per file and (b) the floor, `espeak-ng -f` speaking all 200
//    phrases into one file;
//  - one phrase to an EchoLink file, process start to exit, against `espeak-ng -w` alone.
// The ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_processes.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhrases = 200;

const fs::path& work_folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "vozelim_bench_cli";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string phrase(int i) {
    static const char* const words[] = {"repetidor", "aviso",   "estação", "frequência",
                                        "operador",  "chamada", "boletim", "sinal"};
    return "Mensagem " + std::to_string(i) + " do " + words[i % 8] + ".";
}

// The batch file, the same phrases one per line for the shell loop and for espeak-ng -f.
void write_inputs() {
    std::ofstream batch(work_folder() / "lote.txt");
    std::ofstream lines(work_folder() / "frases.txt");
    for (int i = 0; i < kPhrases; ++i) {
        batch << "pack/f" << i << ".wav\t" << phrase(i) << "\n";
        lines << phrase(i) << "\n";
    }
}

void run(benchmark::State& state, const std::vector<std::string>& argv) {
    vozelim::bench::run_in(work_folder(), state, argv);
}

void BM_CliBatchSvxlink(benchmark::State& state) {
    write_inputs();
    for (auto _ : state)
        run(state, {VOZELIM_CLI_PATH, "--lote", "lote.txt", "--perfil", "svxlink"});
}

void BM_ShellLoopEspeakSox(benchmark::State& state) {
    write_inputs();
    // -0.175 dB is a peak of 32111, as the program normalises.
    const std::string loop =
        "mkdir -p loop && n=0 && while IFS= read -r line; do "
        "espeak-ng -v pt-br -w loop/tmp.wav \"$line\" && "
        "sox loop/tmp.wav -b 16 -c 1 loop/f$n.wav rate 16000 gain -n -0.175 && n=$((n+1)); "
        "done < frases.txt && rm -f loop/tmp.wav";
    for (auto _ : state)
        run(state, {"/bin/sh", "-c", loop});
}

void BM_EspeakAllInOneFile(benchmark::State& state) {
    write_inputs();
    for (auto _ : state)
        run(state, {"/usr/bin/espeak-ng", "-v", "pt-br", "-f", "frases.txt", "-w", "all.wav"});
}

void BM_CliOneEcholink(benchmark::State& state) {
    for (auto _ : state)
        run(state, {VOZELIM_CLI_PATH, "--perfil", "echolink", "-o", "um.wav", phrase(7)});
}

void BM_EspeakOne(benchmark::State& state) {
    for (auto _ : state)
        run(state, {"/usr/bin/espeak-ng", "-v", "pt-br", "-w", "um_espeak.wav", phrase(7)});
}

BENCHMARK(BM_CliBatchSvxlink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ShellLoopEspeakSox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EspeakAllInOneFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CliOneEcholink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_EspeakOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vozelim::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double batch = reporter.of("BM_CliBatchSvxlink");
    const double loop = reporter.of("BM_ShellLoopEspeakSox");
    const double floor = reporter.of("BM_EspeakAllInOneFile");
    const double one = reporter.of("BM_CliOneEcholink");
    const double espeak_one = reporter.of("BM_EspeakOne");
    if (batch > 0 && loop > 0 && floor > 0)
        std::printf(
            "batch: %.2fx faster than the shell loop (goal >= 3), %.2fx the floor "
            "(goal <= 1.3)\n",
            loop / batch, batch / floor);
    if (one > 0 && espeak_one > 0)
        std::printf("one EchoLink file: %.2fx espeak-ng -w (goal <= 2)\n", one / espeak_one);
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
