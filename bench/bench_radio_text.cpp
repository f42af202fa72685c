// What saying radio text costs a pack: the operator's dictionary and the radio-text
// normaliser over every clip text of the SVXLink voice, against the whole pack made with the
// local engine (vozelim-cli --pacote-svxlink, which applies them to each clip). The goal is
// under 1 % of the pack's time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "cli/svxlink_data.h"
#include "cli/svxlink_pack.h"
#include "session/pronunciation_dictionary.h"
#include "session/spoken_text.h"

namespace {

namespace fs = std::filesystem;

// The folder is made once, on the first call, after clearing whatever an earlier run left there.
// The pack benchmark writes its "voz" output into it, and main removes it at exit.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "vozelim_bench_radio_text";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// The texts of the clips that have audio of their own, as the pack speaks them.
const std::vector<std::string>& clip_texts() {
    // This is built once, on the first call, and every later call reuses the same vector. The
    // problems the planner reports are dropped.
    static const std::vector<std::string> texts = [] {
        std::vector<vozelim::cli::TextProblem> problems;
        std::vector<std::string> out;
        for (const auto& clip : vozelim::cli::plan_svxlink_pack(
                 vozelim::cli::svxlink_data::clips_tsv.text(),
                 vozelim::cli::svxlink_data::pt_BR_tsv.text(), std::nullopt, problems)) {
            // Linked clips are skipped, so only texts that are actually spoken count towards the
            // cost.
            if (!clip.link)
                out.push_back(clip.text);
        }
        return out;
    }();
    return texts;
}

// An operator's dictionary of a dozen lines, expressions among them.
vozelim::PronunciationDictionary operators_dictionary() {
    // Whatever problems parsing reports are dropped; the benchmark uses the entries the parser
    // accepts.
    std::vector<vozelim::DictionaryProblem> problems;
    return vozelim::PronunciationDictionary::parse(
        "# pronúncias da repetidora\n"
        "LABRE\tLabre\nEchoLink\tÉcolink\nSVXLink\tésse vê xis link\nRepetidora\tRepetidora\n"
        "São Paulo\tSão Paulo capital\nkm/h\tquilômetros por hora\nQAP\tna escuta\n"
        "re:\\bPY(\\d)\\b\tPapa Yankee \\1\nre:(?i)\\bbom dia\\b\tbom dia a todos\n"
        "re:\\b(\\d+)º\t\\1 graus\nre:\\bRep\\.\\s*\tRepetidora \nre:!+\t.\n",
        problems);
}

// Sorts a copy. With an even count it takes the upper of the two middle values (four runs give
// index 2). With no values it gives 0, which main treats as no figure.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// These are set by the benchmarks and read by main after all of them have run. A zero means that
// benchmark did not run, so main prints no ratio.
double g_radio_text_seconds = 0;  // per pack, with the dictionary
double g_pack_seconds = 0;

// Each iteration speaks every clip text once. The bytes add up the spoken output over all
// iterations, so the reported rate is output bytes per second.
void radio_text_of_the_pack(benchmark::State& state, const vozelim::SpokenText& spoken) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& text : clip_texts()) {
            std::string said = spoken(text);
            bytes += said.size();
            benchmark::DoNotOptimize(said);
        }
    }
    state.counters["clips"] = static_cast<double>(clip_texts().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_RadioTextOfThePack(benchmark::State& state) {
    radio_text_of_the_pack(state, vozelim::SpokenText::radio());
}

void BM_RadioTextOfThePackWithADictionary(benchmark::State& state) {
    // The dictionary and normaliser are built before the clock starts, so only speaking is timed.
    // The total divided by the iteration count is one pack's worth: for example, 0.05 s over 100
    // iterations gives 0.5 ms.
    const auto spoken = vozelim::SpokenText::radio(operators_dictionary());
    const auto start = std::chrono::steady_clock::now();
    radio_text_of_the_pack(state, spoken);
    g_radio_text_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
}

// Each iteration runs the CLI once as a child process. Its wall time is handed to the library as
// manual time, and a nonzero exit skips the benchmark with the program's error output.
void BM_PackWithTheLocalEngine(benchmark::State& state) {
    std::vector<double> runs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        vozelim::bench::run_in(work_folder(), state, {VOZELIM_CLI_PATH, "--pacote-svxlink", "voz"});
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(runs.back());
    }
    g_pack_seconds = median(runs);
}

BENCHMARK(BM_RadioTextOfThePack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadioTextOfThePackWithADictionary)->Unit(benchmark::kMillisecond);
// Three fixed runs, so the median is the middle run.
BENCHMARK(BM_PackWithTheLocalEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio is printed only when both figures exist. For example, 0.002 s of text against a 4
    // s pack prints 0.0500 %.
    if (g_radio_text_seconds > 0 && g_pack_seconds > 0)
        std::printf(
            "Radio text of the SVXLink voice (%zu clips, with a dictionary): %.3f ms, %.4f %% of "
            "the pack's %.0f ms (median of its runs; goal < 1 %%)\n",
            clip_texts().size(), g_radio_text_seconds * 1000,
            100 * g_radio_text_seconds / g_pack_seconds, g_pack_seconds * 1000);
    // This overload reports a removal failure through the error code instead of throwing at exit.
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
