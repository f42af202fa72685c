// The SVXLink voice made over Edge, against a stand-in of the service: the index that keeps
// a later run to what changed, a run stopped half-way and finished by the next, and the
// failures that stop a pack at once with the voice that was there left as it was.

#include <gmock/gmock.h>

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/pack_index.h"
#include "support/child_process.h"
#include "support/fake_edge_service.h"
#include "support/local_http_server.h"
#include "support/scratch_mount.h"
#include "support/voice_tables.h"

namespace vozelim {
namespace {

using cli::IndexEntry;
using test::TurnScript;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const char kVoice[] = "pt-BR-AntonioNeural";

class CliPackOnlineTest : public test::CliFixture {
  protected:
    void SetUp() override {
        test::test_mp3(1);  // made once, before any run
        CliFixture::SetUp();
        service.voice_list_body = test::kEdgeVoiceListJson;
        point_at(service.port());
    }

    void point_at(quint16 port) {
        environment =
            test::with_variable(test::without_variable(std::move(environment), "VOZELIM_EDGE_URL"),
                                "VOZELIM_EDGE_URL", "http://127.0.0.1:" + std::to_string(port));
    }

    std::vector<std::string> pack_args(std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"--fonte",          "edge", "--voz", kVoice,
                                         "--pacote-svxlink", "voz"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    test::ProcessResult pack(std::vector<std::string> more = {}) {
        return cli(pack_args(std::move(more)), {}, test::spin_qt);
    }

    // The texts the service was asked for since `from` (an ssml request's count).
    std::multiset<std::string> asked_since(std::size_t sessions_before) const {
        std::multiset<std::string> texts;
        for (std::size_t i = sessions_before; i < service.sessions.size(); ++i)
            for (const QString& message : service.sessions[i].messages)
                if (message.contains("<prosody")) {
                    const qsizetype from = message.indexOf('>', message.indexOf("<prosody ")) + 1;
                    texts.insert(
                        message.mid(from, message.indexOf("</prosody>") - from).toStdString());
                }
        return texts;
    }

    std::map<std::string, IndexEntry> index() const {
        QFile file(QString::fromStdString(at("voz/pt_BR/vozelim.tsv")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return cli::parse_pack_index(file.readAll().toStdString());
    }

    // Every file of the voice and its bytes.
    std::map<std::string, QByteArray> voice_files() const {
        std::map<std::string, QByteArray> files;
        QDirIterator it(QString::fromStdString(at("voz")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files[file.fileName().toStdString()] = file.readAll();
        }
        return files;
    }

    void write_index(const std::string& content) const {
        write_text("voz/pt_BR/vozelim.tsv", content);
    }

    test::FakeEdgeService service;
};

// A second run with nothing changed asks for nothing; a cut or hand-edited index, and a
// clip gone, cost only the clips the index no longer vouches for.
TEST_F(CliPackOnlineTest, TheIndexKeepsALaterRunToWhatItNoLongerVouchesFor) {
    auto result = pack();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto made = index();
    const int spoken = service.ssml_requests;
    ASSERT_GT(spoken, 500);
    EXPECT_EQ(made.size(), static_cast<std::size_t>(spoken));
    EXPECT_EQ(made.at("Default/0").text, "zero");
    EXPECT_EQ(made.at("Default/0").voice, std::string("edge:") + kVoice);
    EXPECT_LE(service.peak_open_connections, 4);

    result = pack();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(service.ssml_requests, spoken);
    EXPECT_THAT(result.err, HasSubstr(" clipes já em dia; 0 a gerar\n"));

    // Keep 100 whole lines and half of the next; change the text of one kept line; remove the
    // file of another.
    QFile file(QString::fromStdString(at("voz/pt_BR/vozelim.tsv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QByteArray cut = "# cabeçalho\n";
    std::vector<std::string> kept;
    for (int i = 1; i <= 100; ++i) {
        QByteArray line = lines[i];
        if (i == 5)
            line.replace('\t' + lines[i].split('\t')[1] + '\t', "\toutro texto\t");
        cut += line + '\n';
        kept.push_back(line.split('\t')[0].toStdString());
    }
    cut += lines[101].left(lines[101].size() / 2);
    write_index(cut.toStdString());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(at("voz/pt_BR/" + kept[9] + ".wav"))));

    const std::size_t sessions_before = service.sessions.size();
    result = pack();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(service.ssml_requests, spoken + spoken - 98);
    const auto asked = asked_since(sessions_before);
    EXPECT_EQ(asked.count(made.at(kept[4]).text), 1u);
    EXPECT_EQ(index(), made);
}

// Without --voz the first run takes the service's default from its list and the index
// records it; a later run takes it from there and asks nothing more than what changed.
TEST_F(CliPackOnlineTest, ALaterRunWithoutAVoiceTakesTheDefaultFromTheIndex) {
    const std::vector<std::string> args = {"--fonte", "edge", "--pacote-svxlink", "voz"};
    auto result = cli(args, {}, test::spin_qt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(service.voice_list_requests.size(), 1u);
    const std::string voice = index().at("Default/0").voice;
    EXPECT_EQ(voice, "edge:pt-BR-AntonioNeural");

    const auto asked = [this] {
        return std::make_tuple(service.voice_list_requests.size(), service.handshakes.size(),
                               service.ssml_requests);
    };
    auto before = asked();
    result = cli(args, {}, test::spin_qt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(asked(), before);
    EXPECT_THAT(result.err, HasSubstr(" 0 a gerar\n"));

    write_text("textos.tsv", "Core/online\tRepetidora no ar\n");
    std::vector<std::string> changed = args;
    changed.insert(changed.end(), {"--textos", "textos.tsv"});
    before = asked();
    result = cli(changed, {}, test::spin_qt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(service.voice_list_requests.size(), std::get<0>(before));
    EXPECT_EQ(service.ssml_requests, std::get<2>(before) + 1);
    EXPECT_EQ(index().at("Core/online").voice, voice);

    // A voice named on the command line leaves the recorded default to the next run that
    // names none; --refazer trusts nothing of the index and asks for the list again.
    std::vector<std::string> named = changed;
    named.insert(named.end(), {"--voz", "pt-BR-ThalitaMultilingualNeural"});
    ASSERT_EQ(cli(named, {}, test::spin_qt).exit_status, 0);
    before = asked();
    result = cli(changed, {}, test::spin_qt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(service.voice_list_requests.size(), std::get<0>(before));
    EXPECT_EQ(index().at("Default/0").voice, voice);
    changed.push_back("--refazer");
    ASSERT_EQ(cli(changed, {}, test::spin_qt).exit_status, 0);
    EXPECT_EQ(service.voice_list_requests.size(), std::get<0>(before) + 1);
}

// SIGTERM half-way: every clip in place is in the index, and the next run makes the rest,
// none twice.
TEST_F(CliPackOnlineTest, APackStoppedHalfWayIsFinishedByTheNextRun) {
    service.latency_ms = 20;
    test::ChildProcess run(launch(pack_args({"--conexoes", "2"})));
    ASSERT_TRUE(run.wait_for_error_output("[200/", 60000, test::spin_qt));
    run.terminate();
    const auto stopped = run.finish(60000, test::spin_qt);
    EXPECT_EQ(stopped.exit_status, 143) << stopped.err;
    const auto first = index();
    ASSERT_GE(first.size(), 200u);
    for (const auto& [clip, entry] : first)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(at("voz/pt_BR/" + clip + ".wav"))))
            << clip;

    service.latency_ms = 0;
    const std::size_t sessions_before = service.sessions.size();
    const int requests_before = service.ssml_requests;
    const auto result = pack();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto all = index();
    EXPECT_EQ(static_cast<std::size_t>(service.ssml_requests - requests_before),
              all.size() - first.size());
    // None of the clips the first run put in place was asked for again (texts said by more
    // than one clip aside).
    std::multiset<std::string> texts;
    for (const auto& [clip, entry] : all)
        texts.insert(entry.text);
    const auto asked = asked_since(sessions_before);
    for (const auto& [clip, entry] : first) {
        if (texts.count(entry.text) == 1) {
            EXPECT_EQ(asked.count(entry.text), 0u) << clip;
        }
    }
}

// Failures every clip would meet stop the pack at its first one: exit 1 (2 for a voice the
// service lacks, a wrong option value), one message, the voice that was there byte for byte
// as it was, no grammar written.
TEST_F(CliPackOnlineTest, AFailureEveryClipWouldMeetStopsThePackAndKeepsTheVoice) {
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* what;
        const char* message;
        int exit_status;
        int lines;  // a usage error's hint to --help follows its message
    } cases[] = {
        {"unreachable", "Serviço Edge inacessível: conexão recusada por 127.0.0.1", 1, 1},
        {"unknown voice",
         "vozelim-cli: a fonte edge não tem a voz pt-BR-NenhumaNeural; veja as vozes com "
         "--listar-vozes",
         2, 2},
        {"access refused",
         "Serviço Edge recusou o pedido (HTTP 403 Forbidden): token de acesso rejeitado ou "
         "relógio do computador errado",
         1, 1},
        {"read-only folder", "Não foi possível gravar em ", 1, 1},
        {"full disk", "Não foi possível gravar em ", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        QDir(QString::fromStdString(at("voz"))).removeRecursively();
        QDir().mkpath(QString::fromStdString(at("voz")));
        std::unique_ptr<test::ScratchMount> mount;
        if (what == "read-only folder" || what == "full disk") {
            if (!root)
                continue;  // a folder root could still write, a disk that fills: root only
            mount = std::make_unique<test::ScratchMount>(at("voz"), 32 * 1024 * 1024);
            ASSERT_TRUE(mount->ok());
        }
        service.default_turn = TurnScript{};
        service.refuse_all = false;
        point_at(service.port());
        auto result = pack();
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const auto before = voice_files();
        ASSERT_GT(before.size(), 500u);

        std::vector<std::string> more = {"--refazer"};
        if (what == "unreachable")
            point_at(test::closed_port());
        if (what == "unknown voice")
            service.default_turn.reply = TurnScript::Reply::no_audio;
        service.refuse_all = what == "access refused";
        if (what == "read-only folder") {
            ASSERT_TRUE(mount->make_read_only());
        }
        if (what == "full disk") {
            ASSERT_TRUE(mount->fill(0));
        }
        const int requests_before = service.ssml_requests;
        std::vector<std::string> args = pack_args(more);
        if (what == "unknown voice")
            args[3] = "pt-BR-NenhumaNeural";
        result = cli(args, {}, test::spin_qt);
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.lines) << result.err;
        EXPECT_LE(service.ssml_requests - requests_before, 8);
        if (what == "full disk")
            QFile::remove(QString::fromStdString(at("voz/.filler")));
        EXPECT_TRUE(voice_files() == before);
    }
}

}  // namespace
}  // namespace vozelim
