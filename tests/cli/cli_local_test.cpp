// vozelim-cli with the local engine, started as a process.

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/clip_edits.h"
#include "cli/cli_fixture.h"
#include "engines/local/espeak_respelling.h"
#include "engines/local/tts_worker.h"
#include "session/voice_catalogue.h"
#include "support/event_wait.h"
#include "support/radio_text_table.h"

namespace vozelim {
namespace {

using test::read_written_wav;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The second line that ends every usage error's message on standard error.
constexpr const char* kHint = "Use \"vozelim-cli --help\" para ver as opções.\n";

// Keeps the names ending in ".wav" in any letter case. It keeps their input order, which is sorted
// when the input comes from files(). Batch files, FIFOs and dictionaries are left out this way.
std::vector<std::string> wav_files(const std::vector<std::string>& names) {
    std::vector<std::string> wavs;
    for (const auto& name : names) {
        if (QString::fromStdString(name).endsWith(".wav", Qt::CaseInsensitive))
            wavs.push_back(name);
    }
    return wavs;
}

class CliLocalTest : public test::CliFixture {
  protected:
    // Stops a long batch with `stop` once three files are made; the files made so far stay,
    // nothing half-made or temporary is left (the fixture checks the temporary folder), and
    // the summary counts the files that stayed.
    void stop_batch(const std::function<void(test::ChildProcess&)>& stop, int exit_status) {
        // 400 lines of long sentences, so the batch is far from done when the stop arrives.
        std::string batch;
        for (int i = 0; i < 400; ++i)
            batch += "f" + std::to_string(i) + "\tEsta é a frase número " + std::to_string(i) +
                     " do lote, um pouco mais longa para levar algum tempo.\n";
        write_text("lote.txt", batch);
        // launch starts the program without waiting for it, so the test can watch its output while
        // it runs.
        test::ChildProcess child(launch({"--lote", "lote.txt", "--voz", "roa/pt-BR"}));
        // Waits up to 60 s for the progress marker of the third line on standard error before
        // stopping.
        ASSERT_TRUE(child.wait_for_error_output("[3/400]", 60000));
        // `stop` sends the signal; the callers use interrupt (status 130) or terminate (status
        // 143), the shell's 128 plus the signal number for SIGINT and SIGTERM.
        stop(child);
        const auto result = child.finish(30000);
        EXPECT_EQ(result.exit_status, exit_status) << result.err;
        const auto written = wav_files(files());
        // The summary's count must equal the number of WAV files on disk, so a file counted but
        // not kept, or kept but not counted, fails here.
        EXPECT_THAT(result.err, EndsWith("\nLote: " + std::to_string(written.size()) +
                                         " de 400 linhas geradas, 0 com falha\nInterrompido.\n"));
        EXPECT_GE(written.size(), 3u);
        EXPECT_LT(written.size(), 400u);
        // Each kept file must reach the full normalised peak of 32111. A file cut off while being
        // written would not be a complete WAV.
        for (const auto& name : written)
            EXPECT_EQ(read_written_wav(at(name)).peak(), 32111) << name;
    }

    // Stops the program with `stop` while it still waits to read its batch from a pipe:
    // it ends at once with `exit_status`, having made nothing.
    void stop_while_reading(const std::function<void(test::ChildProcess&)>& stop, int exit_status) {
        // A FIFO as the batch file: the program's read blocks until data or end of file arrives,
        // and the test sends neither before stopping it.
        const std::string fifo = at("lote.fifo");
        // 0600 leaves the FIFO to the test's own user.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        test::ChildProcess child(launch({"--lote", "lote.fifo"}));
        // Opening the writing end succeeds once the program has opened the reading end.
        int writer = -1;
        for (int i = 0; i < 6000 && writer < 0; ++i) {
            // A non-blocking open for writing fails while no reader has the FIFO open, so success
            // shows the program is now waiting on its read. The loop tries every 10 ms, 6000
            // times, about 60 s in all.
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(writer, 0);
        // The stop arrives while the writing end is still open, so the program cannot have seen
        // end of file.
        stop(child);
        const auto result = child.finish(30000);
        // Closed only after the program ended, so end of file never came before the signal.
        close(writer);
        EXPECT_EQ(result.exit_status, exit_status) << result.err;
        // Nothing on standard error: no progress line, no summary, not even "Interrompido." as in
        // a batch stopped midway.
        EXPECT_THAT(result.err, IsEmpty());
        // The FIFO itself is the only entry in the working folder.
        EXPECT_THAT(files(), ElementsAre("lote.fifo"));
    }
};

TEST_F(CliLocalTest, HelpAndVersionGoToStandardOutput) {
    // --help prints the usage text on standard output with status 0. The loop below checks that
    // every option and every environment variable is mentioned in it.
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_THAT(help.out, StartsWith("Uso: vozelim-cli [opções] TEXTO..."));
    for (const char* option : {"--fonte",
                               "--voz",
                               "--idioma",
                               "--perfil",
                               "--preset",
                               "--velocidade",
                               "--volume",
                               "--sem-normalizar",
                               "--nivel",
                               "--reamostragem",
                               "--filtro-radio",
                               "--saida",
                               "--listar-vozes",
                               "--lote",
                               "--pasta",
                               "--aparar",
                               "--silencio-inicial",
                               "--silencio-final",
                               "--arquivo-texto",
                               "--chave-arquivo",
                               "VOZELIM_GOOGLE_API_KEY",
                               "VOZELIM_GOOGLE_URL",
                               "VOZELIM_EDGE_URL"})
        EXPECT_THAT(help.out, HasSubstr(option));
    EXPECT_THAT(help.err, IsEmpty());

    const auto version = cli({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    // VOZELIM_PROJECT_VERSION is a string macro, joined at compile time with the literals around
    // it.
    EXPECT_EQ(version.out, "vozelim-cli " VOZELIM_PROJECT_VERSION "\n");
    // Neither run writes a file.
    EXPECT_THAT(files(), IsEmpty());
}

// One refused command line: its arguments, its standard input, and the reason expected after
// "vozelim-cli: ".
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    // The expected first line of standard error, without the "vozelim-cli: " prefix or the line
    // end.
    std::string message;  // the first line, after "vozelim-cli: "
};

// Lets Google Test print a case by its name alone in failure messages.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// Parameterised by UsageCase and filled by the two instantiations below.
class CliUsageTest : public test::CliFixture, public ::testing::WithParamInterface<UsageCase> {};

// Every usage error: status 2, the reason and the hint on two lines, nothing written.
TEST_P(CliUsageTest, RefusesWithReasonAndHint) {
    const UsageCase& c = GetParam();
    const auto result = cli(c.args, c.input);
    EXPECT_EQ(result.exit_status, 2);
    // The whole of standard error is compared: exactly the reason line and the hint line, nothing
    // before or after.
    EXPECT_EQ(result.err, "vozelim-cli: " + c.message + "\n" + kHint);
    EXPECT_THAT(result.out, IsEmpty());
    // Only WAV files are checked, so an input file in a case would not count against it.
    EXPECT_THAT(wav_files(files()), IsEmpty());
}

// Each case's name becomes the test's name through the generator below, so names must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        UsageCase{"unknown_option", {"--falar", "oi"}, "", "opção desconhecida: --falar"},
        UsageCase{"unknown_short", {"-x", "oi"}, "", "opção desconhecida: -x"},
        UsageCase{"missing_value", {"oi", "--voz"}, "", "falta o valor de --voz"},
        UsageCase{
            "flag_with_value", {"--aparar=sim", "oi"}, "", "a opção --aparar não aceita valor"},
        UsageCase{"repeated", {"--voz", "a", "--voz=b", "oi"}, "", "opção repetida: --voz"},
        UsageCase{"bad_source",
                  {"--fonte", "sapi", "oi"},
                  "",
                  "valor inválido para --fonte: \"sapi\" (use local, edge, google)"},
        UsageCase{"bad_profile",
                  {"--perfil", "22k", "oi"},
                  "",
                  "valor inválido para --perfil: \"22k\" (use normal, echolink, svxlink)"},
        UsageCase{"bad_preset",
                  {"--preset=todos", "oi"},
                  "",
                  "valor inválido para --preset: \"todos\" (use echolink, svxlink, ambos)"},
        UsageCase{"rate_low",
                  {"--velocidade", "79", "oi"},
                  "",
                  "valor inválido para --velocidade: \"79\" (um número inteiro de 80 a 280)"},
        UsageCase{"rate_high",
                  {"--velocidade", "281", "oi"},
                  "",
                  "valor inválido para --velocidade: \"281\" (um número inteiro de 80 a 280)"},
        UsageCase{"rate_fraction",
                  {"--velocidade", "180.5", "oi"},
                  "",
                  "valor inválido para --velocidade: \"180.5\" (um número inteiro de 80 a 280)"},
        UsageCase{"volume_low",
                  {"--volume", "0.09", "oi"},
                  "",
                  "valor inválido para --volume: \"0.09\" (um número de 0.1 a 1.0)"},
        UsageCase{"volume_high",
                  {"--volume", "1,01", "oi"},
                  "",
                  "valor inválido para --volume: \"1,01\" (um número de 0.1 a 1.0)"},
        UsageCase{"silence_negative",
                  {"--silencio-inicial", "-1", "oi"},
                  "",
                  "valor inválido para --silencio-inicial: \"-1\" (um número inteiro de 0 a "
                  "60000)"},
        UsageCase{"silence_too_long",
                  {"--silencio-final", "60001", "oi"},
                  "",
                  "valor inválido para --silencio-final: \"60001\" (um número inteiro de 0 a "
                  "60000)"},
        UsageCase{"bad_resampling",
                  {"--reamostragem", "boa", "oi"},
                  "",
                  "valor inválido para --reamostragem: \"boa\" (use linear, alta)"},
        UsageCase{"level_low",
                  {"--nivel", "-30,5", "oi"},
                  "",
                  "valor inválido para --nivel: \"-30,5\" (um número de -30 a -0.1)"},
        UsageCase{"level_high",
                  {"--nivel=0", "oi"},
                  "",
                  "valor inválido para --nivel: \"0\" (um número de -30 a -0.1)"},
        UsageCase{"level_not_a_number",
                  {"--nivel", "alto", "oi"},
                  "",
                  "valor inválido para --nivel: \"alto\" (um número de -30 a -0.1)"},
        UsageCase{"volume_trailing",
                  {"--volume", "0,5x", "oi"},
                  "",
                  "valor inválido para --volume: \"0,5x\" (um número de 0.1 a 1.0)"},
        UsageCase{"level_nan",
                  {"--nivel", "nan", "oi"},
                  "",
                  "valor inválido para --nivel: \"nan\" (um número de -30 a -0.1)"},
        UsageCase{"level_without_normalising",
                  {"--sem-normalizar", "--nivel", "-6", "oi"},
                  "",
                  "use --nivel ou --sem-normalizar, não os dois"},
        UsageCase{"profile_and_preset",
                  {"--perfil", "svxlink", "--preset", "echolink", "oi"},
                  "",
                  "use --perfil ou --preset, não os dois"},
        UsageCase{"blank_text", {" \t ", "  "}, "", "Digite algum texto primeiro."},
        UsageCase{"blank_input", {}, " \n\n \t", "Digite algum texto primeiro."},
        UsageCase{"blank_input_dash", {"-"}, "\n", "Digite algum texto primeiro."},
        UsageCase{"text_and_file",
                  {"--arquivo-texto", "t.txt", "oi"},
                  "",
                  "use TEXTO ou --arquivo-texto, não os dois"},
        UsageCase{"batch_and_text",
                  {"--lote", "l.txt", "oi"},
                  "",
                  "--lote lê os textos e caminhos do arquivo: não use TEXTO, --arquivo-texto "
                  "nem --saida"},
        UsageCase{"list_and_output",
                  {"--listar-vozes", "-o", "a.wav"},
                  "",
                  "--listar-vozes não gera arquivos: não use TEXTO, --lote nem --saida"},
        UsageCase{"language_for_local",
                  {"--idioma", "en-US", "oi"},
                  "",
                  "--idioma vale só para as fontes edge e google e para --listar-vozes"},
        UsageCase{"connections_for_local",
                  {"--conexoes", "2", "oi"},
                  "",
                  "--conexoes vale só para as fontes edge e google"},
        UsageCase{"pack_with_trim",
                  {"--pacote-svxlink", "voz", "--aparar"},
                  "",
                  "--pacote-svxlink grava a voz inteira em PASTA/pt_BR, a 16000 Hz, aparando "
                  "cada clipe conforme a lista: não use TEXTO, --arquivo-texto, --lote, --saida, "
                  "--pasta, --listar-vozes, --perfil, --preset nem --aparar"},
        UsageCase{"pack_without_normalising",
                  {"--pacote-svxlink", "voz", "--sem-normalizar"},
                  "",
                  "--pacote-svxlink nivela cada clipe, a -6 dBFS ou ao --nivel: não use "
                  "--sem-normalizar"},
        UsageCase{"pack_with_leading_silence",
                  {"--pacote-svxlink", "voz", "--silencio-inicial", "0"},
                  "",
                  "--pacote-svxlink não aceita --silencio-inicial nem --silencio-final: o SVXLink "
                  "junta os clipes em números e frases"},
        UsageCase{"pack_with_trailing_silence",
                  {"--silencio-final=100", "--pacote-svxlink", "voz"},
                  "",
                  "--pacote-svxlink não aceita --silencio-inicial nem --silencio-final: o SVXLink "
                  "junta os clipes em números e frases"},
        UsageCase{"texts_without_pack",
                  {"--textos", "textos.tsv", "oi"},
                  "",
                  "--textos vale só com --pacote-svxlink"},
        UsageCase{"standard_output_with_preset",
                  {"-o", "-", "--preset", "ambos", "oi"},
                  "",
                  "--saida - escreve um WAV só, na saída padrão: não use --preset nem --pasta"},
        UsageCase{"standard_output_with_folder",
                  {"--saida=-", "--pasta", "p", "oi"},
                  "",
                  "--saida - escreve um WAV só, na saída padrão: não use --preset nem --pasta"},
        UsageCase{"key_on_command_line",
                  {"--fonte", "google", "--chave=AIza-secret", "oi"},
                  "",
                  "a API key não é aceita na linha de comando: use VOZELIM_GOOGLE_API_KEY ou "
                  "--chave-arquivo ARQUIVO"},
        UsageCase{"dictionary_and_literal",
                  {"--dicionario", "d.tsv", "--texto-literal", "oi"},
                  "",
                  "use --dicionario ou --texto-literal, não os dois"},
        UsageCase{"show_text_of_voices",
                  {"--mostrar-texto", "--listar-vozes"},
                  "",
                  "--mostrar-texto mostra o texto de um aviso ou de um lote: não use "
                  "--listar-vozes nem --pacote-svxlink"},
        UsageCase{"show_text_of_pack",
                  {"--mostrar-texto", "--pacote-svxlink", "voz"},
                  "",
                  "--mostrar-texto mostra o texto de um aviso ou de um lote: não use "
                  "--listar-vozes nem --pacote-svxlink"},
        UsageCase{"google_without_key",
                  {"--fonte", "google", "oi"},
                  "",
                  "a fonte google precisa da API key: defina VOZELIM_GOOGLE_API_KEY ou use "
                  "--chave-arquivo ARQUIVO"}),
    [](const auto& info) { return std::string(info.param.name); });

// A path or a name given as "" (an unset shell variable, say) is refused as usage, before any
// file is looked for, whether given apart or after "=".
std::vector<UsageCase> empty_value_cases() {
    // Every option that takes a path or a name, each paired with the name of its case.
    static const struct {
        const char* name;
        const char* option;
    } options[] = {
        {"voice", "--voz"},
        {"language", "--idioma"},
        {"output", "--saida"},
        {"output_short", "-o"},
        {"batch", "--lote"},
        {"pack", "--pacote-svxlink"},
        {"texts", "--textos"},
        {"folder", "--pasta"},
        {"text_file", "--arquivo-texto"},
        {"dictionary", "--dicionario"},
        {"key_file", "--chave-arquivo"},
    };
    std::vector<UsageCase> cases;
    for (const auto& o : options) {
        const std::string option = o.option;
        // "-o" is a short option and takes its value as the next argument. Every other option is
        // given as "--option=" with nothing after the sign.
        const std::vector<std::string> args = option == "-o"
                                                  ? std::vector<std::string>{option, "", "oi"}
                                                  : std::vector<std::string>{option + "=", "oi"};
        // "oi" is the text, so the empty value is the only thing wrong in each case.
        cases.push_back(UsageCase{o.name, args, "", "valor vazio para " + option});
    }
    // The two forms with the empty value as a separate argument. --textos needs --pacote-svxlink
    // beside it to reach its own check.
    cases.push_back(UsageCase{"batch_apart", {"--lote", ""}, "", "valor vazio para --lote"});
    cases.push_back(UsageCase{"texts_apart",
                              {"--pacote-svxlink", "voz", "--textos", ""},
                              "",
                              "valor vazio para --textos"});
    return cases;
}

// Adds these cases to the same CliUsageTest under a second prefix, with the same naming rule.
INSTANTIATE_TEST_SUITE_P(EmptyValues, CliUsageTest, ::testing::ValuesIn(empty_value_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliUsageTest, KeyGivenOnTheCommandLineIsNotEchoed) {
    // "--api-key" is not an option the program has. Even so, the value after it must not appear
    // anywhere in its output.
    const auto result = cli({"--fonte", "google", "--api-key", "AIza-secret-123", "oi"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_THAT(result.err + result.out, Not(HasSubstr("AIza-secret-123")));
}

// Days of speech cannot fit in a WAV file: refused at once, as a usage error naming the
// limit, before any of it is spoken.
TEST_F(CliLocalTest, TextTooLongForAWavIsRefusedBeforeSpeaking) {
    std::string text;
    // Repeats the sentence until the text passes two million bytes, enough speech to pass the WAV
    // limit.
    while (text.size() < 2 * 1000 * 1000)
        text += "Boletim da rede de repetidoras, edição de domingo. ";
    write_text("boletim.txt", text);
    const auto result = cli({"--arquivo-texto", "boletim.txt", "-o", "boletim.wav"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_THAT(result.err, HasSubstr("Texto longo demais: a fala passaria do limite de um "
                                      "arquivo WAV (4 GiB, cerca de 24 horas de áudio)"));
    // No "Voz:" line: the length is refused before a voice is chosen or any speech made.
    EXPECT_THAT(result.err, Not(HasSubstr("Voz: ")));
    // Only the text file remains; no WAV and no partial output.
    EXPECT_THAT(files(), ElementsAre("boletim.txt"));

    // In a batch, that line alone fails, naming the limit; the others are made.
    write_text("lote.txt", "um\tum\nlongo\t" + text + "\ndois\tdois\n");
    const auto batch = cli({"--lote", "lote.txt"});
    EXPECT_EQ(batch.exit_status, 1);
    EXPECT_THAT(batch.err, HasSubstr("[2/3] longo\nLinha 2: longo: Texto longo demais: a fala "
                                     "passaria do limite de um arquivo WAV (4 GiB"));
    EXPECT_THAT(batch.err, EndsWith("Lote: 2 de 3 linhas geradas, 1 com falha\n"));
    EXPECT_THAT(files(), ElementsAre("boletim.txt", "dois.wav", "lote.txt", "um.wav"));
}

TEST_F(CliLocalTest, DefaultFileIsNormalisedAndNamesTheVoice) {
    // The words are given as separate arguments; with no -o the output is tts.wav in the working
    // folder.
    const auto result = cli({"Olá,", "mundo."});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(result.err, StartsWith("Voz: "));
    EXPECT_THAT(result.err, HasSubstr("pt-br"));
    // The last line of standard error names the full path of the file made.
    EXPECT_THAT(result.err, EndsWith("Gerado: " + at("tts.wav") + "\n"));
    EXPECT_THAT(files(), ElementsAre("tts.wav"));
    const auto wav = read_written_wav(at("tts.wav"));
    // With no profile, the file is 22050 Hz, mono, 16-bit.
    EXPECT_EQ(wav.format.sample_rate, 22050);
    EXPECT_EQ(wav.format.channels, 1);
    EXPECT_EQ(wav.format.sample_width, 2);
    EXPECT_EQ(wav.peak(), 32111);
    // More than a quarter second at 22050 Hz, i.e. more than 5512 samples.
    EXPECT_GT(wav.samples.size(), 22050u / 4);
}

// One output naming case: the extra arguments, and each file expected with its sample rate.
struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    // Each pair is a path relative to the working folder and the sample rate expected for it.
    std::vector<std::pair<std::string, int>> files;  // written, with their rates
};

// Prints a case by its name in failure messages.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliOutputTest : public test::CliFixture, public ::testing::WithParamInterface<OutputCase> {};

// The window's naming rules, profiles and presets, one synthesis per run.
TEST_P(CliOutputTest, WritesTheFilesAtTheirRates) {
    const OutputCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // Every case speaks the same text, "aviso", appended after its options.
    args.push_back("aviso");
    const auto result = cli(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> expected_names;
    for (const auto& [name, rate] : c.files) {
        expected_names.push_back(name);
        const auto wav = read_written_wav(at(name));
        EXPECT_EQ(wav.format.sample_rate, rate) << name;
        EXPECT_EQ(wav.peak(), 32111) << name;
        // Each file made is named by its full path on standard error.
        EXPECT_THAT(result.err, HasSubstr(at(name)));
    }
    std::sort(expected_names.begin(), expected_names.end());
    // The folder must hold exactly these files, sorted as files() returns them, and no others.
    EXPECT_THAT(files(), ElementsAreArray(expected_names));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOutputTest,
    ::testing::Values(
        OutputCase{"extension_added", {"-o", "aviso"}, {{"aviso.wav", 22050}}},
        OutputCase{"other_extension_kept", {"--saida=aviso.mp3"}, {{"aviso.mp3.wav", 22050}}},
        OutputCase{
            "upper_case_kept", {"--perfil", "svxlink", "-o", "Aviso.WAV"}, {{"Aviso.WAV", 16000}}},
        OutputCase{"profile_echolink", {"--perfil", "echolink"}, {{"tts.wav", 8000}}},
        OutputCase{
            "folders_created", {"--perfil", "normal", "-o", "a/b/c.wav"}, {{"a/b/c.wav", 22050}}},
        OutputCase{"folder_option", {"--pasta", "saida/x", "-o", "c"}, {{"saida/x/c.wav", 22050}}},
        OutputCase{"preset_echolink",
                   {"--preset", "echolink", "-o", "aviso.wav"},
                   {{"aviso_echolink.wav", 8000}}},
        OutputCase{
            "preset_svxlink_default_name", {"--preset", "svxlink"}, {{"tts_svxlink.wav", 16000}}},
        OutputCase{"preset_both_in_a_folder",
                   {"--preset", "ambos", "-o", "sub/aviso.mp3"},
                   {{"sub/aviso_echolink.wav", 8000}, {"sub/aviso_svxlink.wav", 16000}}}),
    [](const auto& info) { return std::string(info.param.name); });

// "ambos" converts one synthesis twice: the same files as the two presets alone.
TEST_F(CliLocalTest, BothPresetsMatchEachPresetAlone) {
    // Separate subfolders keep the runs apart, since all three write files with the same names.
    ASSERT_EQ(cli({"--preset", "ambos", "-o", "duas/aviso", "Boa", "tarde."}).exit_status, 0);
    ASSERT_EQ(cli({"--preset", "echolink", "-o", "uma/aviso", "Boa", "tarde."}).exit_status, 0);
    ASSERT_EQ(cli({"--preset", "svxlink", "-o", "uma/aviso", "Boa", "tarde."}).exit_status, 0);
    // Byte equality: the "ambos" files must be exactly what each preset alone makes.
    for (const char* name : {"aviso_echolink.wav", "aviso_svxlink.wav"})
        EXPECT_EQ(read_written_wav(at(std::string("duas/") + name)).bytes,
                  read_written_wav(at(std::string("uma/") + name)).bytes)
            << name;
}

TEST_F(CliLocalTest, RateVolumeAndNormalisation) {
    // The slowest and the fastest --velocidade values the usage cases allow, on the same three
    // words.
    ASSERT_EQ(cli({"-o", "lento", "--velocidade", "80", "um", "dois", "três"}).exit_status, 0);
    ASSERT_EQ(cli({"-o", "rapido", "--velocidade", "280", "um", "dois", "três"}).exit_status, 0);
    // At 80 the speech must run more than one and a half times as many samples as at 280.
    EXPECT_GT(read_written_wav(at("lento.wav")).samples.size(),
              read_written_wav(at("rapido.wav")).samples.size() * 3 / 2);

    // Without normalisation the volume shows in the peak; "0,3" with a comma is accepted as a
    // decimal.
    ASSERT_EQ(cli({"-o", "alto", "--sem-normalizar", "um", "dois"}).exit_status, 0);
    ASSERT_EQ(cli({"-o", "baixo", "--sem-normalizar", "--volume", "0,3", "um", "dois"}).exit_status,
              0);
    // With normalisation on (the default), a volume of 0.3 still ends at the normalised peak.
    ASSERT_EQ(cli({"-o", "normal", "--volume", "0.3", "um", "dois"}).exit_status, 0);
    const int loud = read_written_wav(at("alto.wav")).peak();
    const int quiet = read_written_wav(at("baixo.wav")).peak();
    EXPECT_LT(loud, 32111);
    // The quiet file must peak below two thirds of the loud one.
    EXPECT_LT(quiet, loud * 2 / 3);
    EXPECT_EQ(read_written_wav(at("normal.wav")).peak(), 32111);
}

// High quality unless asked for the window's linear conversion; the level moves the peak;
// the radio filter takes the bass away, DC offset included.
TEST_F(CliLocalTest, ResamplingLevelAndRadioFilter) {
    // Each run is a file name and its extra options. All use the echolink profile, so every run
    // converts 22050 Hz speech to 8000 Hz.
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"alta", {}},
        {"linear", {"--reamostragem", "linear"}},
        {"alta_nomeada", {"--reamostragem=alta"}},
        {"nivel", {"--nivel", "-6"}},
        {"nivel_virgula", {"--nivel=-0,1", "--reamostragem", "linear"}},
        {"filtro", {"--filtro-radio"}},
    };
    for (const auto& [name, options] : runs) {
        // The run's name is also its output name, e.g. "alta" becomes alta.wav.
        std::vector<std::string> args = {"-o", name, "--perfil", "echolink"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("Atenção, repetidor.");
        ASSERT_EQ(cli(args).exit_status, 0) << name;
    }
    const auto high = read_written_wav(at("alta.wav"));
    const auto linear = read_written_wav(at("linear.wav"));
    EXPECT_EQ(high.peak(), 32111);
    EXPECT_EQ(linear.peak(), 32111);
    // Linear and high-quality conversion both end at the normalised peak but give different
    // samples.
    EXPECT_NE(high.bytes, linear.bytes);
    // The two conversions agree on length within one sample.
    EXPECT_NEAR(static_cast<double>(high.samples.size()),
                static_cast<double>(linear.samples.size()), 1);
    // Naming "alta" explicitly gives the same bytes as the default.
    EXPECT_EQ(read_written_wav(at("alta_nomeada.wav")).bytes, high.bytes);
    // -6 dBFS is about 32767 × 10^(−6/20) ≈ 16422.
    EXPECT_EQ(read_written_wav(at("nivel.wav")).peak(), 16422);
    // "-0,1" with a comma is read as -0.1 dBFS, about 32767 × 10^(−0.1/20) ≈ 32392.
    EXPECT_EQ(read_written_wav(at("nivel_virgula.wav")).peak(), 32392);

    const auto filtered = read_written_wav(at("filtro.wav"));
    EXPECT_EQ(filtered.peak(), 32111);
    // The radio filter keeps the number of samples and changes only their values.
    ASSERT_EQ(filtered.samples.size(), high.samples.size());
    EXPECT_NE(filtered.bytes, high.bytes);
    double sum = 0;
    for (const std::int16_t s : filtered.samples)
        sum += s;
    // A mean sample value within 20 of zero shows the constant (DC) part is gone.
    EXPECT_LT(std::abs(sum / static_cast<double>(filtered.samples.size())), 20.0);
}

TEST_F(CliLocalTest, TrimAndAddedSilence) {
    // The same word three ways at 8000 Hz: as made, trimmed, and with silence added.
    ASSERT_EQ(cli({"-o", "plain", "--perfil", "echolink", "teste"}).exit_status, 0);
    ASSERT_EQ(cli({"-o", "trimmed", "--perfil", "echolink", "--aparar", "teste"}).exit_status, 0);
    ASSERT_EQ(cli({"-o", "padded", "--perfil", "echolink", "--silencio-inicial", "500",
                   "--silencio-final=250", "teste"})
                  .exit_status,
              0);
    const auto plain = read_written_wav(at("plain.wav"));
    const auto trimmed = read_written_wav(at("trimmed.wav"));
    const auto padded = read_written_wav(at("padded.wav"));

    EXPECT_LT(trimmed.samples.size(), plain.samples.size());
    // A sample counts as sound when its magnitude passes kSilenceThreshold.
    const auto audible = [](std::int16_t s) { return std::abs(int{s}) > kSilenceThreshold; };
    // The trim margin in samples: at 8000 Hz each millisecond is 8 samples.
    const std::size_t margin = kTrimMarginMs * 8;
    const auto first = std::find_if(trimmed.samples.begin(), trimmed.samples.end(), audible);
    const auto last = std::find_if(trimmed.samples.rbegin(), trimmed.samples.rend(), audible);
    // At most the margin of quiet before the first audible sample; the next check counts the same
    // margin at the end, from the last sample back.
    EXPECT_LE(static_cast<std::size_t>(first - trimmed.samples.begin()), margin);
    EXPECT_LE(static_cast<std::size_t>(last - trimmed.samples.rbegin()), margin);
    EXPECT_EQ(trimmed.peak(), 32111);

    // 500 ms before is 4000 samples at 8000 Hz, and 250 ms after is 2000 samples. Nothing else
    // changes the length.
    ASSERT_EQ(padded.samples.size(), plain.samples.size() + 4000 + 2000);
    // The leading 4000 samples are exact zeros.
    EXPECT_TRUE(std::all_of(padded.samples.begin(), padded.samples.begin() + 4000,
                            [](std::int16_t s) { return s == 0; }));
    // After them come the plain file's samples unchanged; added silence does not alter the speech
    // or its normalisation.
    EXPECT_TRUE(
        std::equal(plain.samples.begin(), plain.samples.end(), padded.samples.begin() + 4000));
    EXPECT_EQ(padded.peak(), 32111);
}

// Arguments, standard input ("-" or nothing) and a text file give the same file.
TEST_F(CliLocalTest, TextFromArgumentsInputOrFile) {
    write_text("in/texto.txt", "Bom dia,\ncomo vai?\n");
    // "dia,\ncomo" is one argument with a line break inside; the file must match the other three
    // ways of giving the text.
    ASSERT_EQ(cli({"-o", "args", "Bom", "dia,\ncomo", "vai?"}).exit_status, 0);
    // With no text arguments the text comes from standard input; the leading spaces and trailing
    // blank lines here must not change the speech.
    ASSERT_EQ(cli({"-o", "stdin"}, "  Bom dia,\ncomo vai?\n\n").exit_status, 0);
    // "-" also reads standard input; this input has no final line end.
    ASSERT_EQ(cli({"-o", "dash", "-"}, "Bom dia,\ncomo vai?").exit_status, 0);
    ASSERT_EQ(cli({"-o", "file", "--arquivo-texto", "in/texto.txt"}).exit_status, 0);
    const std::string expected = read_written_wav(at("args.wav")).bytes;
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"stdin.wav", "dash.wav", "file.wav"})
        EXPECT_EQ(read_written_wav(at(name)).bytes, expected) << name;

    // A missing text file is a file failure, status 1, and the message names it.
    const auto missing = cli({"--arquivo-texto", "in/nada.txt"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_THAT(missing.err, HasSubstr("in/nada.txt"));
}

// A call sign, a frequency and a tone as typed; kRadioSaid is the normaliser's expected output for
// it.
constexpr const char kRadioTyped[] = "Aqui PY2ABC, 146.790 MHz, tom 67 Hz.";
constexpr const char kRadioSaid[] =
    "Aqui Papa Yankee dois Alfa Bravo Charlie, cento e quarenta e seis vírgula sete nove zero "
    "megahertz, tom sessenta e sete hertz.";

// --mostrar-texto prints what the voice gets, after the normaliser (on by default) and, for
// the local engine, its respelling; nothing is spoken, no voice chosen, no file written.
TEST_F(CliLocalTest, ShowTextPrintsWhatTheVoiceGetsForEveryWayATextComesIn) {
    const std::string said = std::string(kRadioSaid) + "\n";
    write_text("in/texto.txt", std::string(kRadioTyped) + "\n");
    write_text("lote.txt", std::string("a.wav\t") + kRadioTyped + "\nb.wav\tQTH às 21h30\n");
    // The four ways a text comes in: an argument, standard input with no argument, standard input
    // through "-", and a text file.
    const std::vector<std::vector<std::string>> ways = {
        {kRadioTyped}, {}, {"-"}, {"--arquivo-texto", "in/texto.txt"}};
    for (const auto& way : ways) {
        // --fonte edge shows the normaliser's output without the local engine's respelling.
        std::vector<std::string> args = {"--mostrar-texto", "--fonte", "edge"};
        args.insert(args.end(), way.begin(), way.end());
        // Standard input is given only to the two ways that read it.
        const auto result = cli(args, way.empty() || way[0] == "-" ? kRadioTyped : "");
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, said) << ::testing::PrintToString(way);
        EXPECT_THAT(result.err, IsEmpty());
    }
    const auto batch = cli({"--mostrar-texto", "--fonte", "edge", "--lote", "lote.txt"});
    EXPECT_EQ(batch.exit_status, 0) << batch.err;
    // A batch prints one line per batch line, in order; the second line shows the normaliser on
    // "QTH às 21h30".
    EXPECT_EQ(batch.out, said + "quê tê agá às vinte e uma horas e trinta minutos\n");

    // The local engine's voice gets the same words, respelt its own way.
    const auto local = cli({"--mostrar-texto", kRadioTyped});
    EXPECT_EQ(local.out, local::respell_for_espeak(kRadioSaid) + "\n");
    EXPECT_NE(local.out, said);
    // --texto-literal skips the normaliser, so the typed text comes back unchanged.
    const auto literal =
        cli({"--mostrar-texto", "--texto-literal", "--fonte", "edge", kRadioTyped});
    EXPECT_EQ(literal.out, std::string(kRadioTyped) + "\n");
    // None of the runs writes a file.
    EXPECT_THAT(files(), ElementsAre("in/texto.txt", "lote.txt"));
}

// Every row of the manual's table reaches the local engine as the table says it, before the
// engine's own respelling.
TEST_F(CliLocalTest, TheManualTableHoldsForTheLocalEngine) {
    // The batch gives one line per table row; the expected output is each row's words respelt, in
    // batch order.
    const auto [batch, said] = test::table_batch(test::manual_radio_text_table());
    std::string expected;
    for (const auto& words : said)
        expected += local::respell_for_espeak(words) + "\n";
    write_text("lote.txt", batch);
    const auto result = cli({"--mostrar-texto", "--lote", "lote.txt"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

// Radio text is on unless --texto-literal: the engine speaks the words of the table.
TEST_F(CliLocalTest, RadioTextReachesTheEngine) {
    // Normalised, "PY2ABC" must give exactly the same speech as its spelled words given literally.
    ASSERT_EQ(cli({"-o", "radio", "PY2ABC"}).exit_status, 0);
    ASSERT_EQ(
        cli({"-o", "words", "--texto-literal", "Papa Yankee dois Alfa Bravo Charlie"}).exit_status,
        0);
    // Given literally, the call sign is spoken differently.
    ASSERT_EQ(cli({"-o", "literal", "--texto-literal", "PY2ABC"}).exit_status, 0);
    const std::string radio = read_written_wav(at("radio.wav")).bytes;
    ASSERT_FALSE(radio.empty());
    EXPECT_EQ(radio, read_written_wav(at("words.wav")).bytes);
    EXPECT_NE(radio, read_written_wav(at("literal.wav")).bytes);
}

// A file saved by an older Windows editor in Brazil keeps its accents, with one warning line
// naming it; a batch line whose path holds a byte the code page leaves undefined is refused
// with its number.
TEST_F(CliLocalTest, TextFilesThatAreNotUtf8AreReadAsWindows1252) {
    // The one warning line expected for each file read as Windows-1252.
    const auto warning = [](const std::string& file) {
        return "vozelim-cli: aviso: " + file + " não está em UTF-8; lido como Windows-1252\n";
    };
    // The two bytes are "çã" in Windows-1252 and are not valid UTF-8.
    write_text("texto.txt", "Esta\xE7\xE3o PY2ABC");
    const auto text = cli({"--mostrar-texto", "--fonte", "edge", "--arquivo-texto", "texto.txt"});
    EXPECT_EQ(text.exit_status, 0);
    EXPECT_EQ(text.out, "Estação Papa Yankee dois Alfa Bravo Charlie\n");
    EXPECT_EQ(text.err, warning("texto.txt"));

    write_text("lote.txt", "a\xE7\xE3o.wav\tA\xE7\xE3o\nruim\x81.wav\tTexto\n");
    // The dictionary is also read as Windows-1252, and its entry matches "Ação" in the batch
    // despite the capital.
    write_text("dic.tsv", "a\xE7\xE3o\tacao\n");
    const auto batch = cli(
        {"--mostrar-texto", "--fonte", "edge", "--dicionario", "dic.tsv", "--lote", "lote.txt"});
    EXPECT_EQ(batch.exit_status, 1);
    EXPECT_EQ(batch.out, "acao\n");
    // The warnings come in reading order, dictionary before batch. The bad path is shown with 0x81
    // as the UTF-8 bytes C2 81.
    EXPECT_EQ(batch.err, warning("dic.tsv") + warning("lote.txt") +
                             "Linha 2: ruim\xC2\x81.wav: o caminho não é texto válido\n");

    // The clip name, once decoded, is not one of the pack's clips, so the pack is refused as
    // usage.
    write_text("textos.tsv", "Core/n\xE3o_existe\tN\xE3o\n");
    const auto pack = cli({"--pacote-svxlink", "voz", "--textos", "textos.tsv"});
    EXPECT_EQ(pack.exit_status, 2);
    EXPECT_THAT(pack.err,
                StartsWith(warning("textos.tsv") + "textos.tsv, linha 1: Core/não_existe"));
    // None of the three runs writes anything.
    EXPECT_THAT(files(), ElementsAre("dic.tsv", "lote.txt", "texto.txt", "textos.tsv"));
}

// Every line of the dictionary that cannot be used is named before anything is spoken.
TEST_F(CliLocalTest, DictionaryLinesThatCannotBeUsedAreAUsageError) {
    write_text("dic.tsv", "# pronúncias\nQTH\tlocal\nsem tab\nre:(\tnada\n");
    const auto result = cli({"--dicionario", "dic.tsv", "-o", "aviso", "QTH"});
    EXPECT_EQ(result.exit_status, 2);
    // Each bad line is named with its number in the file, before the summary.
    EXPECT_THAT(result.err, StartsWith("dic.tsv, linha 3: linha sem TAB entre a palavra e a "
                                       "pronúncia\ndic.tsv, linha 4: expressão regular inválida"));
    // The summary counts the two bad lines; the usage hint follows it.
    EXPECT_THAT(result.err, EndsWith("vozelim-cli: o dicionário dic.tsv tem 2 linhas com erro\n" +
                                     std::string(kHint)));
    EXPECT_THAT(wav_files(files()), IsEmpty());

    // A missing dictionary is a file failure, status 1, naming the file.
    const auto missing = cli({"--dicionario", "nada.tsv", "oi"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_THAT(missing.err, HasSubstr("nada.tsv"));

    write_text("dic.tsv", "QTH\tlocalização\n");
    const auto used =
        cli({"--dicionario", "dic.tsv", "--mostrar-texto", "--fonte", "edge", "QTH e QRV"});
    // The dictionary replaces QTH; QRV, having no entry, is still spelled out by the normaliser.
    EXPECT_EQ(used.out, "localização e quê erre vê\n");
}

TEST_F(CliLocalTest, ExplicitVoiceSkipsTheChoice) {
    // Without --voz the program chooses a voice and prints it on a "Voz:" line.
    const auto chosen = cli({"-o", "chosen", "bom", "dia"});
    const auto given = cli({"-o", "given", "--voz", "roa/pt-BR", "bom", "dia"});
    const auto english = cli({"-o", "english", "--voz", "en", "bom", "dia"});
    ASSERT_EQ(given.exit_status, 0) << given.err;
    ASSERT_EQ(english.exit_status, 0) << english.err;
    EXPECT_THAT(given.err, Not(HasSubstr("Voz:")));
    EXPECT_THAT(chosen.err, HasSubstr("Voz: Portuguese (Brazil)"));
    // The chosen voice gives the same bytes as roa/pt-BR given explicitly.
    EXPECT_EQ(read_written_wav(at("given.wav")).bytes, read_written_wav(at("chosen.wav")).bytes);
    EXPECT_NE(read_written_wav(at("english.wav")).bytes, read_written_wav(at("chosen.wav")).bytes);

    // A voice the engine does not have is a wrong option value, refused before any speech
    // with the way to the right ones, whatever the mode.
    const std::string refusal =
        "vozelim-cli: a fonte local não tem a voz xx/nenhuma; veja as vozes com "
        "--listar-vozes\n" +
        std::string(kHint);
    // An unknown local voice is refused the same way for a single text and for a batch.
    const auto unknown = cli({"-o", "nada", "--voz", "xx/nenhuma", "bom", "dia"});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.err, refusal);
    write_text("lote.txt", "a\tum\n");
    const auto batch = cli({"--lote", "lote.txt", "--voz", "xx/nenhuma"});
    EXPECT_EQ(batch.exit_status, 2);
    EXPECT_EQ(batch.err, refusal);
    // Only the three earlier runs made WAVs; neither refused run wrote one.
    EXPECT_THAT(wav_files(files()), ElementsAre("chosen.wav", "english.wav", "given.wav"));
}

// Tab-separated id, label and languages, in the window's order: the same catalogue the
// window fills from the same engine.
TEST_F(CliLocalTest, ListsVoicesInTheWindowsOrder) {
    const auto result = cli({"--listar-vozes"});
    ASSERT_EQ(result.exit_status, 0) << result.err;

    // Asks the engine for its voices in-process, the way the window does, to build the expected
    // listing.
    auto events = std::make_shared<engines::UiEventQueue>();
    local::TTSWorker worker(events);
    worker.submit("voices");
    // next_event waits for the worker's answer; an empty result means none came.
    const auto event = test::next_event(*events);
    ASSERT_TRUE(event);
    LocalVoiceCatalogue catalogue;
    // The catalogue decides the order of the entries, the same order the listing must print.
    catalogue.replace(test::event_as<local::LocalVoicesEvent>(event).voices);
    std::string expected;
    for (const auto& voice : catalogue.entries()) {
        std::string languages;
        for (const auto& code : voice.languages)
            languages += (languages.empty() ? "" : ",") + code;
        expected += voice.id + "\t" + voice.label + "\t" + languages + "\n";
    }
    // Stops the worker thread before the test ends.
    worker.submit("quit");
    EXPECT_EQ(result.out, expected);
    EXPECT_THAT(result.out, StartsWith("roa/pt-BR\tPortuguese (Brazil) (Masculina) [pt-br, pt]\t"));

    // A language keeps the voices that list it, in the same order.
    const auto brazilian = cli({"--listar-vozes", "--idioma", "pt-BR"});
    EXPECT_EQ(brazilian.exit_status, 0) << brazilian.err;
    EXPECT_EQ(brazilian.out, "roa/pt-BR\tPortuguese (Brazil) (Masculina) [pt-br, pt]\tpt-br,pt\n");
    // "pt" keeps both voices, since each lists "pt", in catalogue order.
    const auto portuguese = cli({"--listar-vozes", "--idioma", "pt"});
    EXPECT_EQ(portuguese.out,
              "roa/pt-BR\tPortuguese (Brazil) (Masculina) [pt-br, pt]\tpt-br,pt\n"
              "roa/pt\tPortuguese (Portugal) (Masculina) [pt, pt-pt]\tpt,pt-pt\n");
    // No matching voice: status 1, this one line, and nothing on standard output.
    const auto none = cli({"--listar-vozes", "--idioma", "xx-YY"});
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_EQ(none.err, "Nenhuma voz para o idioma xx-YY\n");
    EXPECT_THAT(none.out, IsEmpty());
}

// "-o -" sends the WAV to standard output, and nothing else goes there: the same bytes the
// file would hold, no file made, no "Gerado:" naming a file of the run's own.
TEST_F(CliLocalTest, OutputDashIsTheWavOnStandardOutput) {
    const auto file = cli({"-o", "fala", "--perfil", "echolink", "um", "teste"});
    ASSERT_EQ(file.exit_status, 0) << file.err;
    // The same options as the file run, with "-" as the output.
    const auto piped = cli({"-o", "-", "--perfil", "echolink", "um", "teste"});
    EXPECT_EQ(piped.exit_status, 0) << piped.err;
    // Standard output holds the WAV bytes and nothing else.
    EXPECT_EQ(piped.out, read_written_wav(at("fala.wav")).bytes);
    EXPECT_THAT(piped.err, Not(HasSubstr("Gerado")));
    EXPECT_THAT(piped.err, StartsWith("Voz: "));
    // Only the file from the first run exists.
    EXPECT_THAT(files(), ElementsAre("fala.wav"));
}

TEST_F(CliLocalTest, BatchGoesOnPastFailingLines) {
    QDir().mkpath(QString::fromStdString(at("fora")));
    QDir().mkpath(QString::fromStdString(at("pack")));
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(at("fora")), QString::fromStdString(at("pack/atalho"))));
    // A UTF-8 byte order mark, a CR LF line end, a blank and a spaces-only line, then one line for
    // each case to be refused or made.
    write_text("lote.txt",
               "\xEF\xBB\xBF"
               "Core/um.wav\tum\r\n"
               "\n"
               "   \n" +
                   at("absoluto.wav") +
                   "\tdois\n"
                   "../fora/escapou.wav\ttrês\n"
                   "sem tabulação\n"
                   "Core/../Core/dois\tdois\n"
                   "atalho/x.wav\tquatro\n"
                   "Extra/vazio.wav\t  \n"
                   "Extra/cinco.wav\tcinco\n");
    // --pasta pack is where the batch's paths start; "ambos" makes two files per line made.
    const auto result = cli({"--lote", "lote.txt", "--pasta", "pack", "--preset", "ambos"});
    EXPECT_EQ(result.exit_status, 1);
    // The first line of standard error is the "Voz:" line, which is skipped here. Progress counts
    // only the 8 lines that are not blank, while failures use the file's line numbers, so the
    // absolute path is "Linha 4".
    EXPECT_EQ(result.err.substr(result.err.find('\n') + 1),
              "[1/8] Core/um.wav\n"
              "[2/8] " +
                  at("absoluto.wav") +
                  "\n"
                  "Linha 4: " +
                  at("absoluto.wav") +
                  ": caminho absoluto não permitido no lote\n"
                  "[3/8] ../fora/escapou.wav\n"
                  "Linha 5: ../fora/escapou.wav: caminho fora da pasta do lote\n"
                  "[4/8] sem tabulação\n"
                  "Linha 6: sem tabulação: linha sem TAB entre o caminho e o texto\n"
                  "[5/8] Core/../Core/dois\n"
                  "[6/8] atalho/x.wav\n"
                  "Linha 8: atalho/x.wav: caminho fora da pasta do lote (link simbólico)\n"
                  "[7/8] Extra/vazio.wav\n"
                  "Linha 9: Extra/vazio.wav: Texto vazio\n"
                  "[8/8] Extra/cinco.wav\n"
                  "Lote: 3 de 8 linhas geradas, 5 com falha\n");
    EXPECT_THAT(result.err, StartsWith("Voz: "));
    // Three lines were made, two files each. "Core/../Core/dois" stays inside pack and becomes
    // pack/Core/dois.
    EXPECT_THAT(wav_files(files()),
                ElementsAre("pack/Core/dois_echolink.wav", "pack/Core/dois_svxlink.wav",
                            "pack/Core/um_echolink.wav", "pack/Core/um_svxlink.wav",
                            "pack/Extra/cinco_echolink.wav", "pack/Extra/cinco_svxlink.wav"));
    EXPECT_EQ(read_written_wav(at("pack/Extra/cinco_echolink.wav")).format.sample_rate, 8000);
    EXPECT_EQ(read_written_wav(at("pack/Extra/cinco_svxlink.wav")).format.sample_rate, 16000);
}

TEST_F(CliLocalTest, BatchThatSucceedsExitsZero) {
    write_text("lote.txt", "a\tum\nb/c.wav\tdois\n");
    // Both files take the svxlink profile's 16000 Hz; "a" gets ".wav" added.
    const auto result = cli({"--lote", "lote.txt", "--perfil", "svxlink", "--voz", "roa/pt-BR"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The whole of standard error: no "Voz:" line since the voice is given, one progress line per
    // line, and the summary.
    EXPECT_EQ(result.err, "[1/2] a\n[2/2] b/c.wav\nLote: 2 de 2 linhas geradas, 0 com falha\n");
    EXPECT_EQ(read_written_wav(at("a.wav")).format.sample_rate, 16000);
    EXPECT_EQ(read_written_wav(at("b/c.wav")).format.sample_rate, 16000);

    // A missing batch file is a file failure, status 1.
    const auto empty_batch = cli({"--lote", "nada.txt"});
    EXPECT_EQ(empty_batch.exit_status, 1);
    write_text("vazio.txt", "\n  \n");
    // A batch of blank lines alone is a usage error, status 2.
    EXPECT_EQ(cli({"--lote", "vazio.txt"}).exit_status, 2);
}

// A line that begins with "#" is a comment, with or without a TAB; the lines keep their
// numbers in the file. A batch of comments alone has no line to make.
TEST_F(CliLocalTest, BatchCommentsMakeNoFiles) {
    write_text("lote.txt",
               "# Avisos do clube\n"
               "#rede\tTexto de um aviso antigo\n"
               "a\tum\n"
               "#\n"
               "sem tabulação\n");
    const auto result = cli({"--lote", "lote.txt", "--voz", "roa/pt-BR"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "[1/2] a\n[2/2] sem tabulação\n"
              "Linha 5: sem tabulação: linha sem TAB entre o caminho e o texto\n"
              "Lote: 1 de 2 linhas geradas, 1 com falha\n");
    EXPECT_THAT(files(), ElementsAre("a.wav", "lote.txt"));

    write_text("comentarios.txt", "# nada\n#a\tum\n");
    const auto comments = cli({"--lote", "comentarios.txt"});
    // Comments alone are a usage error, status 2.
    EXPECT_EQ(comments.exit_status, 2);
    EXPECT_THAT(comments.err, HasSubstr("não tem nenhuma linha"));
}

// On a terminal the progress line is rewritten in place, and failures and the summary get
// lines of their own.
TEST_F(CliLocalTest, ProgressOnATerminalUpdatesOneLine) {
    write_text("lote.txt", "a\tum\n/abs.wav\tdois\nlonga/pasta/b\ttrês\nc\tquatro\n");
    auto terminal = launch({"--lote", "lote.txt", "--voz", "roa/pt-BR"});
    // Standard error goes to a terminal, so progress overwrites one line.
    terminal.error_to_terminal = true;
    const auto result = test::run_process(terminal);
    EXPECT_EQ(result.exit_status, 1);
    // The terminal turns each line end into CR LF.
    EXPECT_EQ(result.err,
              "\r[1/4] a"
              "\r[2/4] /abs.wav"
              "\r              \r"
              "Linha 2: /abs.wav: caminho absoluto não permitido no lote\r\n"
              "\r[3/4] longa/pasta/b"
              "\r[4/4] c            \r[4/4] c"
              "\r\n"
              "Lote: 3 de 4 linhas geradas, 1 com falha\r\n");
}

// A destination that cannot be replaced is a file failure: status 1, the window's words,
// the system's reason in Portuguese.
TEST_F(CliLocalTest, FailedWriteIsReported) {
    // A folder already stands at the destination's path.
    write_text("ocupado.wav/dentro.txt", "x");
    const auto result = cli({"-o", "ocupado.wav", "oi"});
    EXPECT_EQ(result.exit_status, 1);
    // The write is refused with the system's reason in Portuguese.
    EXPECT_THAT(result.err, HasSubstr("\nNão foi possível gravar " + at("ocupado.wav") +
                                      ": é uma pasta, não um arquivo\n"));
    // The failure is reported as a write failure, not as a conversion failure.
    EXPECT_THAT(result.err, Not(HasSubstr("Falha ao converter")));
    EXPECT_THAT(files(), ElementsAre("ocupado.wav/dentro.txt"));

    // Nor is a temporary folder that cannot be made told in the system's English words.
    write_text("arquivo", "x");
    // TMPDIR points at a regular file, so no temporary folder can be made under it.
    environment = test::with_variable(std::move(environment), "TMPDIR", at("arquivo"));
    const auto no_temp = cli({"-o", "x", "oi"});
    EXPECT_EQ(no_temp.exit_status, 1);
    // The whole of standard error is this one line; the system's reason is given in Portuguese.
    EXPECT_EQ(no_temp.err, "Não foi possível criar a pasta temporária em " + at("arquivo") +
                               ": uma parte do caminho não é uma pasta\n");
}

// Writing a file needs no sound server: one listening where PulseAudio's clients are sent
// never hears from the program.
TEST_F(CliLocalTest, WritingAFileCallsNoSoundServer) {
    QTemporaryDir server_folder;
    ASSERT_TRUE(server_folder.isValid());
    const std::string socket_path = server_folder.filePath("native").toStdString();
    // A non-blocking socket, so accept returns at once when no caller waits.
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path with room for its final zero, which the zeroed address provides.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 8), 0);
    // PULSE_SERVER sends PulseAudio's clients in the program to this socket.
    environment =
        test::with_variable(std::move(environment), "PULSE_SERVER", "unix:" + socket_path);

    int calls = 0;
    // Each caller is turned away at once, so that it goes on instead of waiting for an answer.
    const auto answer = [&] {
        // Accepts and closes every caller waiting, counting each, and returns when none is left.
        for (int caller; (caller = accept(server, nullptr, nullptr)) >= 0; ++calls)
            close(caller);
    };
    // Passed as the idle callback, so callers are taken while the program runs.
    const auto result = cli({"--voz", "roa/pt-BR", "-o", "fala", "um teste"}, {}, answer);
    // One last pass catches a caller that arrived after the last idle call.
    answer();
    close(server);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // No connection at all, yet the file was written.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read_written_wav(at("fala.wav")).format.sample_rate, 22050);
}

// Finished files are put in place in groups of a bounded size, each file waiting being an
// open file: a long batch of quick texts runs within a small allowance of open files, as a
// service's or a cron job's may be.
TEST_F(CliLocalTest, LongBatchRunsWithFewOpenFiles) {
    std::string batch;
    // 1000 lines of one short word each, so files finish quickly and many could wait at once.
    for (int i = 0; i < 1000; ++i)
        batch += "f" + std::to_string(i) + "\tá\n";
    write_text("lote.txt", batch);
    // The program inherits the allowance; the test's own is lowered only while it starts
    // (directly, or through the emulator of a cross build).
    struct LoweredAllowance {
        // The test's own limits, restored when this object is destroyed.
        rlimit own{};
        LoweredAllowance() {
            getrlimit(RLIMIT_NOFILE, &own);
            rlimit small = own;
            // Lowers only the soft limit on open files, to 200; the hard limit is left as it was.
            small.rlim_cur = 200;
            setrlimit(RLIMIT_NOFILE, &small);
        }
        ~LoweredAllowance() { setrlimit(RLIMIT_NOFILE, &own); }
    };
    // The allowance lasts only while this lambda runs: the child starts with the limit of 200, and
    // the test gets its own limit back when the lambda returns.
    auto child = [&] {
        const LoweredAllowance allowance;
        return std::make_unique<test::ChildProcess>(
            launch({"--lote", "lote.txt", "--pasta", "out", "--voz", "roa/pt-BR"}));
    }();
    // Up to 120 s for all 1000 lines.
    const auto result = child->finish(120000);
    // Only the first 2000 characters of standard error go into a failure message.
    EXPECT_EQ(result.exit_status, 0) << result.err.substr(0, 2000);
    EXPECT_THAT(result.err, EndsWith("\nLote: 1000 de 1000 linhas geradas, 0 com falha\n"));
}

TEST_F(CliLocalTest, InterruptedBatchLeavesFinishedFilesOnly) {
    // SIGINT: status 130, i.e. 128 plus 2.
    stop_batch([](test::ChildProcess& child) { child.interrupt(); }, 130);
}

TEST_F(CliLocalTest, TerminatedBatchLeavesFinishedFilesOnly) {
    // SIGTERM: status 143, i.e. 128 plus 15.
    stop_batch([](test::ChildProcess& child) { child.terminate(); }, 143);
}

TEST_F(CliLocalTest, SignalWhileReadingTheInputEndsAtOnce) {
    // SIGINT while the read from the FIFO blocks.
    stop_while_reading([](test::ChildProcess& child) { child.interrupt(); }, 130);
}

TEST_F(CliLocalTest, TerminationWhileReadingTheInputEndsAtOnce) {
    // SIGTERM while the read from the FIFO blocks.
    stop_while_reading([](test::ChildProcess& child) { child.terminate(); }, 143);
}

}  // namespace
}  // namespace vozelim
