// The whole SVXLink voice with the local engine, in one run, against the way operators make
// packs today:
//  (a) a shell loop of `espeak-ng -w` and `sox` per clip (the silent ends trimmed where the
//      clip list says so, the rate changed, `norm -6`);
//  (b) the floor: `espeak-ng -f` speaking all the texts into one file.
// The pack and the floor run in turn, pair after pair, so that their ratio holds when the
// machine's speed drifts during the run (a shared machine's does): the median of the pairs'
// ratios is the one printed at the end, with the loop's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Seconds one run takes.
double timed(benchmark::State& state, const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    run(state, argv);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The medians of the pairs, for the figures printed at the end.
struct Pairs {
    double pack = 0;
    double floor = 0;
    double ratio = 0;
};
Pairs& pairs() {
    static Pairs figures;
    return figures;
}

// Each iteration is one pair: the pack, then the floor.
void BM_PackThenFloor(benchmark::State& state) {
    state.counters["clips"] = write_inputs();
    std::vector<double> packs;
    std::vector<double> floors;
    std::vector<double> ratios;
    for (auto _ : state) {
        packs.push_back(timed(state, {VOZELIM_CLI_PATH, "--pacote-svxlink", "voz"}));
        floors.push_back(timed(state, {"/usr/bin/espeak-ng", "-v", "pt-br", "-s", "180", "-f",
                                       "textos.txt", "-w", "all.wav"}));
        ratios.push_back(packs.back() / floors.back());
        state.SetIterationTime(packs.back() + floors.back());
    }
    pairs() = {median(packs), median(floors), median(ratios)};
    state.counters["pack_ms"] = pairs().pack * 1000;
    state.counters["floor_ms"] = pairs().floor * 1000;
    state.counters["ratio"] = pairs().ratio;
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

BENCHMARK(BM_PackThenFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ShellLoopEspeakSox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vozelim::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double loop = reporter.of("BM_ShellLoopEspeakSox");
    const Pairs& figures = pairs();
    if (figures.pack > 0 && loop > 0 && figures.ratio > 0)
        std::printf(
            "SVXLink voice: %.0f ms (median of the pairs), %.2fx faster than the shell loop "
            "(goal >= 5), %.2fx the floor (median of the pairs' ratios; goal <= 1.3)\n",
            figures.pack * 1000, loop / figures.pack, figures.ratio);
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
