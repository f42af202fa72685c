// The peak memory and the time of vozelim-cli speaking a 100 kB text (about three hours of
// speech) into a file at every profile, with both ways of resampling, without and with the
// edits at the ends (trimmed, silence added before and after). With
// VOZELIM_CLI_BEFORE naming another build of vozelim-cli, that one is measured beside it.
// POSIX only: the peak is the child's own, from wait4().

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTextBytes = 100 * 1000;

struct Measure {
    bool ok = false;
    double seconds = 0;
    long peak_mib = 0;
};

Measure run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    Measure measure;
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        measure.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measure.peak_mib = usage.ru_maxrss / 1024;  // kilobytes on Linux
    }
    return measure;
}

// Radio bulletin prose, repeated to the length wanted.
std::string bulletin() {
    static const char* const sentences[] = {
        "Boletim da rede de repetidoras do estado, edição de domingo pela manhã. ",
        "A repetidora do morro opera em cento e quarenta e seis megahertz com tom de acesso. ",
        "Os colegas que quiserem participar da roda devem aguardar a chamada do controle. ",
        "A previsão indica boa propagação na faixa de quarenta metros durante a tarde. ",
    };
    std::string text;
    for (int i = 0; text.size() < kTextBytes; ++i)
        text += sentences[i % 4];
    return text;
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "vozelim_bench_memory";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string text_path = (folder / "boletim.txt").string();
    std::ofstream(text_path) << bulletin();
    std::vector<std::pair<std::string, std::string>> builds = {{"this build", VOZELIM_CLI_PATH}};
    if (const char* before = std::getenv("VOZELIM_CLI_BEFORE"))
        builds.push_back({"before", before});
    std::printf("%-10s %-8s %-6s %-12s %10s %10s\n", "profile", "method", "edits", "build",
                "peak MiB", "seconds");
    for (const char* profile : {"normal", "echolink", "svxlink"}) {
        for (const char* method : {"alta", "linear"}) {
            for (const bool edits : {false, true}) {
                for (const auto& [label, cli] : builds) {
                    const std::string out = (folder / "saida.wav").string();
                    std::vector<std::string> argv = {
                        cli,     "--arquivo-texto", text_path, "--perfil",
                        profile, "--reamostragem",  method,    "-o",
                        out};
                    if (edits)
                        argv.insert(argv.end(), {"--aparar", "--silencio-inicial", "500",
                                                 "--silencio-final", "500"});
                    const Measure m = run(argv);
                    std::printf("%-10s %-8s %-6s %-12s %10ld %10.1f%s\n", profile, method,
                                edits ? "yes" : "no", label.c_str(), m.peak_mib, m.seconds,
                                m.ok ? "" : "  (failed)");
                    std::fflush(stdout);
                }
            }
        }
    }
    fs::remove_all(folder);
}
