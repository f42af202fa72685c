// Batches and the SVXLink voice over the online providers, against stand-ins of Edge and
// Google on 127.0.0.1 that answer each request after 0.5 s, as the real services do:
//  - a 120-line batch with the default connections against --conexoes 1 (goal: >= 3.5x);
//  - the whole voice from nothing (goal: <= 0.3x a serial run, taken as one clip after the
//    other at the latency alone), then again with nothing changed (goal: no request, < 2 s),
//    then with one text changed (goal: one request).
// Edge first, then Google; the figures are printed at the end. The voice's synthesis
// requests are held against the clips its index says were made, so that a clip asked twice,
// a link spoken or a text asked for no clip shows beside the time.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/pack_index.h"
#include "engines/edge/edge_protocol.h"
#include "support/child_process.h"
#include "support/fake_edge_service.h"
#include "support/google_stand_in.h"
#include "support/local_http_server.h"
#include "support/voice_tables.h"
#include "support/wav_builder.h"

namespace {

namespace fs = std::filesystem;
using vozelim::test::FakeEdgeService;
using vozelim::test::LocalHttpServer;
using vozelim::test::ScriptedReply;

constexpr int kLatencyMs = 500;
constexpr int kBatchLines = 120;

const fs::path& work_folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "vozelim_bench_online";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One of the two services and what it has been asked.
struct Service {
    std::vector<std::string> environment;
    std::vector<std::string> source;  // --fonte and --voz
    // The text of every synthesis request so far, in the order the runs made them.
    std::function<std::vector<std::string>()> asked;
    // Requests of any other kind so far (voice lists).
    std::function<int()> other_requests;
    // The synthesis requests one clip's text should become.
    std::function<std::vector<std::string>(const std::string&)> requests_for;

    int requests() const { return static_cast<int>(asked().size()); }
};

// The text an Edge SSML request carries: what stands inside its prosody element, escaped as
// sent; nothing for a message of another kind.
std::optional<std::string> edge_text(const QString& message) {
    const vozelim::edge::TextFrame frame = vozelim::edge::parse_text_frame(message.toStdString());
    if (frame.path() != "ssml")
        return std::nullopt;
    const std::string& body = frame.body;
    const std::size_t open = body.find("<prosody ");
    const std::size_t start = open == std::string::npos ? open : body.find('>', open);
    const std::size_t end = body.rfind("</prosody>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return body;  // held against no clip, so counted as asked for none
    return body.substr(start + 1, end - start - 1);
}

Service& edge() {
    static FakeEdgeService* service = [] {
        auto* made = new FakeEdgeService();
        made->voice_list_body = vozelim::test::kEdgeVoiceListJson;
        made->latency_ms = kLatencyMs;
        return made;
    }();
    static Service described{
        vozelim::test::with_variable(vozelim::test::current_environment(), "VOZELIM_EDGE_URL",
                                     "http://127.0.0.1:" + std::to_string(service->port())),
        {"--fonte", "edge", "--voz", "pt-BR-AntonioNeural"},
        [] {
            std::vector<std::string> texts;
            for (const auto& session : service->sessions)
                for (const QString& message : session.messages)
                    if (auto text = edge_text(message))
                        texts.push_back(std::move(*text));
            return texts;
        },
        [] { return static_cast<int>(service->voice_list_requests.size()); },
        [](const std::string& text) {
            return vozelim::edge::service_chunks(vozelim::edge::prepare_text(text));
        }};
    return described;
}

// Google's answer: half a second at whatever rate was asked, as the service sends LINEAR16.
ScriptedReply google_answer(const vozelim::test::RecordedRequest& request) {
    const int rate = vozelim::test::requested_sample_rate(request);
    vozelim::test::Bytes data;
    for (int i = 0; i < rate / 2; ++i)
        vozelim::test::append_le(data, static_cast<std::uint16_t>((i % 50) * 400 - 10000), 2);
    const vozelim::test::Bytes wav = vozelim::test::pcm_wav(1, 2, rate, data);
    return vozelim::test::google_audio_reply(
        QByteArray(reinterpret_cast<const char*>(wav.data()), static_cast<qsizetype>(wav.size())));
}

Service& google() {
    static LocalHttpServer* server = [] {
        auto* made = new LocalHttpServer();
        made->set_latency(kLatencyMs);
        made->set_handler(google_answer);
        return made;
    }();
    static Service described{
        vozelim::test::with_variable(
            vozelim::test::with_variable(vozelim::test::current_environment(), "VOZELIM_GOOGLE_URL",
                                         server->base_url().toStdString()),
            "VOZELIM_GOOGLE_API_KEY", "bench-key"),
        {"--fonte", "google", "--voz", "pt-BR-Standard-A"},
        [] {
            std::vector<std::string> texts;
            for (const auto& request : server->requests())
                if (request.path.endsWith(":synthesize"))
                    texts.push_back(QJsonDocument::fromJson(request.body)
                                        .object()
                                        .value("input")
                                        .toObject()
                                        .value("text")
                                        .toString()
                                        .toStdString());
            return texts;
        },
        [] {
            int others = 0;
            for (const auto& request : server->requests())
                others += request.path.endsWith(":synthesize") ? 0 : 1;
            return others;
        },
        [](const std::string& text) { return std::vector<std::string>{text}; }};
    return described;
}

// Seconds one run takes, the stand-ins answering meanwhile.
double timed(benchmark::State& state, const Service& service, std::vector<std::string> args) {
    vozelim::test::ProcessLaunch launch;
    launch.argv = {VOZELIM_CLI_PATH};
    launch.argv.insert(launch.argv.end(), service.source.begin(), service.source.end());
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.environment = service.environment;
    launch.working_directory = work_folder().string();
    const auto start = std::chrono::steady_clock::now();
    const auto result = vozelim::test::run_process(launch, 3600000, spin);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.exit_status != 0)
        state.SkipWithError(("vozelim-cli failed: " + result.err).c_str());
    return seconds;
}

void write_batch() {
    std::ofstream batch(work_folder() / "lote.txt");
    for (int i = 0; i < kBatchLines; ++i)
        batch << "lote/f" << i << ".wav\tAviso número " << i << " da repetidora.\n";
}

struct Figures {
    double serial_batch = 0;
    double parallel_batch = 0;
    // The whole voice from nothing: the clips its index holds, the links beside them, the
    // synthesis requests made, those the clips call for, and the requests made beyond them
    // (a clip asked again, a text of no clip) or missing; other requests (voice lists).
    int clips = 0;
    int links = 0;
    int requests = 0;
    int expected_requests = 0;
    int surplus_requests = 0;
    int missing_requests = 0;
    int other_requests = 0;
    double whole_voice = 0;
    double again = 0;
    int again_requests = -1;
    int changed_requests = -1;
};

// The whole voice's requests held against the clips its index holds, one by one: each clip's
// text should have been asked for exactly as it splits, and nothing else.
void account_for_voice(const Service& service, const std::vector<std::string>& asked,
                       Figures& figures) {
    const fs::path language = work_folder() / "voz" / "pt_BR";
    std::ifstream file(language / vozelim::cli::kPackIndexName, std::ios::binary);
    std::ostringstream index;
    index << file.rdbuf();
    std::map<std::string, int> due;  // request text -> how many times the clips call for it
    figures.clips = 0;
    figures.expected_requests = 0;
    for (const auto& [clip, entry] : vozelim::cli::parse_pack_index(index.str())) {
        ++figures.clips;
        for (const std::string& request : service.requests_for(entry.text)) {
            ++due[request];
            ++figures.expected_requests;
        }
    }
    // Every clip of the voice has its file; those the index does not hold are the links.
    figures.links = -figures.clips;
    for (const auto& item : fs::recursive_directory_iterator(language))
        figures.links += item.path().extension() == ".wav" ? 1 : 0;
    figures.requests = static_cast<int>(asked.size());
    figures.surplus_requests = 0;
    for (const std::string& request : asked) {
        if (due[request] > 0)
            --due[request];
        else
            ++figures.surplus_requests;
    }
    figures.missing_requests = 0;
    for (const auto& [request, left] : due)
        figures.missing_requests += left;
}

void measure(benchmark::State& state, Service& service, Figures& figures) {
    write_batch();
    for (auto _ : state) {
        figures.serial_batch = timed(state, service, {"--lote", "lote.txt", "--conexoes", "1"});
        figures.parallel_batch = timed(state, service, {"--lote", "lote.txt"});

        fs::remove_all(work_folder() / "voz");
        int before = service.requests();
        const int others_before = service.other_requests();
        figures.whole_voice = timed(state, service, {"--pacote-svxlink", "voz"});
        const std::vector<std::string> asked = service.asked();
        account_for_voice(service, {asked.begin() + before, asked.end()}, figures);
        figures.other_requests = service.other_requests() - others_before;

        before = service.requests();
        figures.again = timed(state, service, {"--pacote-svxlink", "voz"});
        figures.again_requests = service.requests() - before;

        std::ofstream(work_folder() / "textos.tsv") << "Core/online\tRepetidora PY2ABC no ar\n";
        before = service.requests();
        timed(state, service, {"--pacote-svxlink", "voz", "--textos", "textos.tsv"});
        figures.changed_requests = service.requests() - before;
        fs::remove(work_folder() / "textos.tsv");
    }
    state.counters["batch_ratio"] = figures.serial_batch / figures.parallel_batch;
    state.counters["surplus_requests"] = figures.surplus_requests;
    state.counters["voice_s"] = figures.whole_voice;
    state.counters["again_s"] = figures.again;
}

Figures& edge_figures() {
    static Figures figures;
    return figures;
}
Figures& google_figures() {
    static Figures figures;
    return figures;
}

void BM_Edge(benchmark::State& state) {
    measure(state, edge(), edge_figures());
}
void BM_Google(benchmark::State& state) {
    measure(state, google(), google_figures());
}

BENCHMARK(BM_Edge)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Google)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void print(const char* name, const Figures& f) {
    const double serial_voice = f.expected_requests * kLatencyMs / 1000.0;
    std::printf(
        "%s: %d-line batch %.1f s with --conexoes 1, %.1f s by default: %.2fx (goal >= 3.5)\n"
        "%s: whole voice %.1f s, %.2fx a serial run of %.0f s (goal <= 0.3)\n"
        "%s: whole voice %d clips and %d links; %d synthesis requests, %d called for by the "
        "clips' texts, %d beyond them, %d missing (goals 0, 0); %d other requests\n"
        "%s: again with nothing changed %.2f s, %d requests (goals < 2 s, 0); one text "
        "changed: %d requests (goal 1)\n",
        name, kBatchLines, f.serial_batch, f.parallel_batch, f.serial_batch / f.parallel_batch,
        name, f.whole_voice, f.whole_voice / serial_voice, serial_voice, name, f.clips, f.links,
        f.requests, f.expected_requests, f.surplus_requests, f.missing_requests, f.other_requests,
        name, f.again, f.again_requests, f.changed_requests);
}

}  // namespace

int main(int argc, char** argv) {
    static int qt_argc = 1;
    static char qt_name[] = "bench_online";
    static char* qt_argv[] = {qt_name, nullptr};
    QCoreApplication application(qt_argc, qt_argv);
    vozelim::test::test_mp3(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print("Edge", edge_figures());
    print("Google", google_figures());
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
