// The whole SVXLink voice with the local engine, in one run, against the way operators make
// packs today:
//  (a) a shell loop of `espeak-ng -w` and `sox` per clip (the silent ends trimmed where the
//      clip list says so, the rate changed, `norm -6`);
//  (b) the floor: `espeak-ng -f` speaking all the texts into one file.
// The ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "cli/svxlink_data.h"
#include "cli/svxlink_pack.h"

namespace {

namespace fs = std::filesystem;

const fs::path& work_folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "vozelim_bench_svxlink_pack";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// The clips with audio of their own, as the shell loop reads them (trim|level, name, text),
// and their texts alone, one a line, for espeak-ng -f.
int write_inputs() {
    std::vector<vozelim::cli::TextProblem> problems;
    const auto clips = vozelim::cli::plan_svxlink_pack(vozelim::cli::svxlink_data::clips_tsv.text(),
                                                       vozelim::cli::svxlink_data::pt_BR_tsv.text(),
                                                       std::nullopt, problems);
    std::ofstream loop(work_folder() / "clips.tsv");
    std::ofstream texts(work_folder() / "textos.txt");
    int spoken = 0;
    for (const auto& clip : clips) {
        if (clip.link)
            continue;
        loop << (clip.trim ? "trim" : "level") << "\t" << clip.name << "\t" << clip.text << "\n";
        texts << clip.text << "\n";
        ++spoken;
    }
    return spoken;
}

void run(benchmark::State& state, const std::vector<std::string>& argv) {
    vozelim::bench::run_in(work_folder(), state, argv);
}

void BM_CliPack(benchmark::State& state) {
    state.counters["clips"] = write_inputs();
    for (auto _ : state)
        run(state, {VOZELIM_CLI_PATH, "--pacote-svxlink", "voz"});
}

void BM_ShellLoopEspeakSox(benchmark::State& state) {
    state.counters["clips"] = write_inputs();
    // eSpeak NG at the program's default speed; sox trims at 1% of full scale.
    const std::string loop =
        "tab=$(printf '\\t'); while IFS=$tab read -r how name text; do "
        "mkdir -p \"loop/${name%/*}\" && "
        "espeak-ng -v pt-br -s 180 -w tmp.wav \"$text\" && "
        "if [ \"$how\" = trim ]; then "
        "sox tmp.wav -b 16 -c 1 \"loop/$name.wav\" silence 1 0.01 1% reverse silence 1 0.01 1% "
        "reverse rate 16000 norm -6; "
        "else sox tmp.wav -b 16 -c 1 \"loop/$name.wav\" rate 16000 norm -6; fi || exit 1; "
        "done < clips.tsv; rm -f tmp.wav";
    for (auto _ : state)
        run(state, {"/bin/sh", "-c", loop});
}

void BM_EspeakAllInOneFile(benchmark::State& state) {
    state.counters["clips"] = write_inputs();
    for (auto _ : state)
        run(state, {"/usr/bin/espeak-ng", "-v", "pt-br", "-s", "180", "-f", "textos.txt", "-w",
                    "all.wav"});
}

BENCHMARK(BM_CliPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShellLoopEspeakSox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_EspeakAllInOneFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vozelim::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pack = reporter.of("BM_CliPack");
    const double loop = reporter.of("BM_ShellLoopEspeakSox");
    const double floor = reporter.of("BM_EspeakAllInOneFile");
    if (pack > 0 && loop > 0 && floor > 0)
        std::printf(
            "SVXLink voice: %.2fx faster than the shell loop (goal >= 5), %.2fx the floor "
            "(goal <= 1.3)\n",
            loop / pack, pack / floor);
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
