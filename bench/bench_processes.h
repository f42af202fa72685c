#pragma once

// What the benchmarks that start programs share: a run of one program in a folder, and a
// reporter that keeps each benchmark's time for the ratios printed at the end.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vozelim::bench {

// Runs `argv` in `folder`; a failure ends the benchmark with the program's error output.
inline void run_in(const std::filesystem::path& folder, benchmark::State& state,
                   const std::vector<std::string>& argv) {
    test::ProcessLaunch launch;
    launch.argv = argv;
    launch.environment = test::current_environment();
    launch.working_directory = folder.string();
    const auto result = test::run_process(launch, 1200000);
    if (result.exit_status != 0)
        state.SkipWithError((argv[0] + " failed: " + result.err).c_str());
}

// Keeps each benchmark's wall time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double of(const std::string& prefix) const {
        for (const auto& [name, value] : seconds) {
            if (name.rfind(prefix, 0) == 0)
                return value;
        }
        return 0;
    }

    std::map<std::string, double> seconds;
};

}  // namespace vozelim::bench
