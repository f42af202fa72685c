// vozelim-cli with Edge, against a stand-in of the service on 127.0.0.1.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "engines/edge/edge_client.h"
#include "support/fake_edge_service.h"
#include "support/radio_text_table.h"
#include "support/voice_tables.h"
#include "support/wine.h"

namespace vozelim {
namespace {

using test::read_written_wav;
using test::TurnScript;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class CliEdgeTest : public test::CliFixture {
  protected:
    void SetUp() override {
        test::test_mp3(1);  // made once, before any run
        CliFixture::SetUp();
        service.voice_list_body = test::kEdgeVoiceListJson;
        environment = test::with_variable(std::move(environment), "VOZELIM_EDGE_URL",
                                          "http://127.0.0.1:" + std::to_string(service.port()));
    }

    test::ProcessResult edge(std::vector<std::string> args) {
        args.insert(args.begin(), {"--fonte", "edge"});
        return cli(args, {}, test::spin_qt);
    }

    test::FakeEdgeService service;
};

TEST_F(CliEdgeTest, SpeaksWithThePreferredVoiceAndTheWindowsProsody) {
    const auto result = edge(
        {"--perfil", "svxlink", "--velocidade", "200", "--volume", "0.5", "-o", "aviso", "Olá"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Voz: Microsoft Antonio Online (Natural) - Portuguese "
                                      "(Brazil) (Male)\n"));
    const auto wav = read_written_wav(at("aviso.wav"));
    EXPECT_EQ(wav.format.sample_rate, 16000);
    EXPECT_EQ(wav.peak(), 32111);
    ASSERT_EQ(service.sessions.size(), 1u);
    const QString ssml = service.sessions[0].messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(ssml.contains("AntonioNeural")) << ssml.toStdString();
    EXPECT_TRUE(ssml.contains("rate='+11%'")) << ssml.toStdString();
    EXPECT_TRUE(ssml.contains("volume='-50%'")) << ssml.toStdString();
}

TEST_F(CliEdgeTest, ListsVoices) {
    const auto result = edge({"--listar-vozes", "--idioma", "pt-BR"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              "pt-BR-AntonioNeural\tMicrosoft Antonio Online (Natural) - Portuguese (Brazil) "
              "(Male)\tpt-BR\n"
              "pt-BR-ThalitaMultilingualNeural\tMicrosoft Thalita Online (Natural) - Portuguese "
              "(Brazil) (Female)\tpt-BR\n");
}

// One connection set-up for the batch; a line the service fails (twice: a failed line is
// asked for once more, and the voice list says the voice exists) is reported with the
// worker's text and the lines after it are still made.
TEST_F(CliEdgeTest, BatchWithAFailingLineInTheMiddle) {
    TurnScript failing;
    failing.reply = TurnScript::Reply::no_audio;
    service.turns = {TurnScript{}, failing, failing, TurnScript{}};
    write_text("lote.txt", "um\tum\ndois\tdois\ntres\ttrês\n");
    const auto result = edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural", "--preset",
                              "echolink", "--conexoes", "1"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(service.voice_list_requests.size(), 1u);
    EXPECT_THAT(result.err, HasSubstr("[2/3] dois\nLinha 2: dois: "));
    EXPECT_THAT(result.err, EndsWith("[3/3] tres\nLote: 2 de 3 linhas geradas, 1 com falha\n"));
    EXPECT_THAT(files(), ElementsAre("lote.txt", "tres_echolink.wav", "um_echolink.wav"));
    // Every line names the voice: the service keeps none between requests.
    QStringList ssml;
    for (const auto& session : service.sessions) {
        for (const QString& message : session.messages) {
            if (message.contains("<speak"))
                ssml << message;
        }
    }
    ASSERT_EQ(ssml.size(), 4) << ssml.join('\n').toStdString();
    for (const QString& message : ssml)
        EXPECT_TRUE(message.contains("(pt-BR, AntonioNeural)")) << message.toStdString();
}

// A voice the service does not have is a wrong option value, as a local one is: exit 2 and
// the way to the right ones, for one text and for a batch alike. A voice it has that fails
// to speak stays a failure.
TEST_F(CliEdgeTest, AVoiceTheServiceLacksIsAUsageError) {
    service.default_turn.reply = TurnScript::Reply::no_audio;
    write_text("lote.txt", "um\tum\ndois\tdois\n");
    const std::string refusal =
        "vozelim-cli: a fonte edge não tem a voz pt-BR-NenhumaNeural; veja as vozes com "
        "--listar-vozes\nUse \"vozelim-cli --help\" para ver as opções.\n";
    const struct Case {
        std::vector<std::string> args;
        int exit_status;
    } cases[] = {
        {{"--voz", "pt-BR-NenhumaNeural", "oi"}, 2},
        {{"--voz", "pt-BR-NenhumaNeural", "--lote", "lote.txt", "--conexoes", "1"}, 2},
        {{"--voz", "pt-BR-AntonioNeural", "oi"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1] + " " + c.args[2]);
        const auto result = edge(c.args);
        EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
        if (c.exit_status == 2) {
            EXPECT_THAT(result.err, EndsWith(refusal));
        } else {
            EXPECT_THAT(result.err, Not(HasSubstr("--listar-vozes")));
        }
        EXPECT_THAT(files(), ElementsAre("lote.txt"));
    }
}

// Every row of the manual's table, as a batch line, reaches the service as the table says
// it, inside the voice's prosody.
TEST_F(CliEdgeTest, TheManualTableHoldsForEdge) {
    auto [batch, said] = test::table_batch(test::manual_radio_text_table());
    write_text("lote.txt", batch);
    service.turns.assign(said.size(), TurnScript{});
    const auto result =
        edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural", "--perfil", "echolink"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> sent;
    for (const auto& session : service.sessions) {
        for (const QString& message : session.messages) {
            const int start = message.indexOf("'>", message.indexOf("<prosody"));
            const int end = message.indexOf("</prosody>");
            if (start >= 0 && end > start)
                sent.push_back(message.mid(start + 2, end - start - 2).toStdString());
        }
    }
    std::sort(said.begin(), said.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, said);
}

// The service refuses a burst: the first request's handshake with 429 (the client's second
// look at it too), the third's connection closed before any audio (the kept one, then the new
// one it is tried again on). Each waits until nothing
// else is outstanding, goes again alone, and the summary counts the retries. A refusal that
// lasts fails the line after the third retry, 1, 2 and 4 pauses later.
TEST_F(CliEdgeTest, BatchWaitsOutABurstOfRefusals) {
    environment = test::with_variable(std::move(environment), "VOZELIM_TEST_RETRY_MS", "10");
    service.refuse_handshakes = 2;
    service.refusal_status = 429;
    TurnScript closing;
    closing.reply = TurnScript::Reply::close_at_once;
    service.turns = {TurnScript{}, closing, closing, TurnScript{}, TurnScript{}};
    write_text("lote.txt", "um\tum\ndois\tdois\ntres\ttrês\n");
    auto result = edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural", "--conexoes", "1"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("Linha 1: um: Serviço Edge recusou o pedido (HTTP 429 Too Many "
                          "Requests); aguardando 10 ms para tentar de novo (1ª de 3 "
                          "tentativas)\n"));
    EXPECT_THAT(result.err,
                HasSubstr("Linha 2: dois: A conexão com o serviço Edge foi encerrada antes do "
                          "fim do áudio (Too many requests); aguardando 10 ms para tentar de "
                          "novo (1ª de 3 tentativas)\n"));
    EXPECT_THAT(result.err,
                EndsWith("Lote: 3 de 3 linhas geradas, 0 com falha, 2 novas tentativas\n"));
    EXPECT_THAT(files(), ElementsAre("dois.wav", "lote.txt", "tres.wav", "um.wav"));

    service.refuse_handshakes = 8;
    service.refusal_status = 503;
    write_text("lote.txt", "quatro\tquatro\n");
    result = edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural"});
    EXPECT_EQ(result.exit_status, 1);
    for (const char* wait : {"10 ms para tentar de novo (1ª", "20 ms para tentar de novo (2ª",
                             "40 ms para tentar de novo (3ª"})
        EXPECT_THAT(result.err, HasSubstr(wait));
    EXPECT_THAT(result.err, EndsWith("Linha 1: quatro: Serviço Edge recusou o pedido (HTTP 503 "
                                     "Status)\nLote: 0 de 1 linhas geradas, 1 com falha, 3 "
                                     "novas tentativas\n"));
}

// Without the tests' own pause, the first wait after a busy refusal is about one second:
// drawn between half and one and a half of it.
TEST_F(CliEdgeTest, BatchFirstWaitsOneSecond) {
    service.refuse_handshakes = 2;  // the request and the client's second look
    service.refusal_status = 429;
    write_text("lote.txt", "um\tum\n");
    const auto result =
        edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural", "--conexoes", "1"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string::size_type at = result.err.find("; aguardando ");
    ASSERT_NE(at, std::string::npos) << result.err;
    const int ms = std::atoi(result.err.c_str() + at + 13);
    const bool seconds = result.err.compare(at + 13, 4, "1 s ") == 0;
    EXPECT_TRUE(seconds || (ms >= 500 && ms <= 1500)) << result.err;
    EXPECT_THAT(result.err,
                EndsWith("Lote: 1 de 1 linhas geradas, 0 com falha, 1 nova tentativa\n"));
}

// Refusals that say the request itself will not do, and a connection lost once the audio
// has begun, are the line's failure at once: sending it again would only repeat them.
TEST_F(CliEdgeTest, FinalRefusalsAreNotSentAgain) {
    environment = test::with_variable(std::move(environment), "VOZELIM_TEST_RETRY_MS", "10");
    struct Case {
        const char* name;
        int refused_status;  // every handshake, 0 for none
        TurnScript::Reply reply;
        const char* reason;
    };
    const Case cases[] = {
        {"lasting 403", 403, TurnScript::Reply::audio, "HTTP 403"},
        {"lasting 404", 404, TurnScript::Reply::audio, "HTTP 404"},
        {"cut midway", 0, TurnScript::Reply::drop_midway, "Edge"},
        {"closed midway", 0, TurnScript::Reply::close_midway, "Edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.refuse_handshakes = c.refused_status != 0 ? 1000 : 0;
        service.refusal_status = c.refused_status;
        service.default_turn.reply = c.reply;
        service.handshakes.clear();
        service.sessions.clear();
        write_text("lote.txt", "um\tum\n");
        const auto result =
            edge({"--lote", "lote.txt", "--voz", "pt-BR-AntonioNeural", "--conexoes", "1"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_THAT(result.err, Not(HasSubstr("aguardando")));
        const bool lasting = c.refused_status != 0;
        if (lasting) {
            // A refusal every line would meet stops the batch with its one message.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        } else {
            EXPECT_THAT(result.err, HasSubstr("Linha 1: um: "));
            EXPECT_THAT(result.err, EndsWith("\nLote: 0 de 1 linhas geradas, 1 com falha\n"));
        }
        // One request, and one more for a line that failed: the client's own second look at
        // a refused handshake, and its one try with the service's clock, aside.
        EXPECT_LE(service.handshakes.size(), 4u);
        EXPECT_LE(service.sessions.size(), 2u);
    }
}

// Ctrl-C while the service keeps the next answer back: the finished file stays, the
// worker's MP3 and the request's WAV do not (the fixture checks the temporary folder).
TEST_F(CliEdgeTest, InterruptWhileWaitingForTheService) {
    if (test::under_wine())
        GTEST_SKIP() << test::kWineNoCtrlBreak;
    TurnScript silent;
    silent.reply = TurnScript::Reply::silent;
    service.turns = {TurnScript{}, silent};
    write_text("lote.txt", "um\tum\ndois\tdois\ntres\ttrês\n");
    test::ChildProcess child(launch({"--fonte", "edge", "--lote", "lote.txt", "--voz",
                                     "pt-BR-AntonioNeural", "--conexoes", "1"}));
    ASSERT_TRUE(child.wait_for_error_output("[1/3] um\n", 30000, test::spin_qt));
    for (int i = 0; i < 40; ++i)
        test::spin_qt();  // the second request reaches the service
    child.interrupt();
    const auto result = child.finish(30000, test::spin_qt);
    EXPECT_EQ(result.exit_status, 130);
    EXPECT_THAT(result.err, EndsWith("Interrompido.\n"));
    EXPECT_THAT(files(), ElementsAre("lote.txt", "um.wav"));
    EXPECT_EQ(read_written_wav(at("um.wav")).peak(), 32111);
}

TEST_F(CliEdgeTest, ServiceThatCannotBeReached) {
    environment =
        test::with_variable(std::move(environment), "VOZELIM_EDGE_URL", "http://127.0.0.1:1");
    const auto result = edge({"oi"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.err, Not(IsEmpty()));
    EXPECT_THAT(files(), IsEmpty());
}

}  // namespace
}  // namespace vozelim
