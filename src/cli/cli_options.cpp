/*
 * Turns the program's arguments into a CliOptions, or throws UsageError with a one-line reason in
 * Portuguese. A Parser holds two maps from option name to a lambda: with_value for options that
 * take a value, given either as the next argument or after "=" in a long option, and flags for
 * options that take none. parse walks the arguments once, filling the options and collecting
 * everything else as words. check then refuses combinations that contradict each other.
 * parse_options runs the two in that order, because check reads what every setter left. The
 * remaining functions supply the help and version texts and the peak that normalisation aims at.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "common/text.h"
#include "session/providers.h"

namespace vozelim::cli {
namespace {

// Accepts only a string that from_chars reads completely as a base-10 integer. "12" gives 12,
// while "12a", " 12", "+12" and "" give nothing. A number beyond the range of long long gives
// nothing through result.ec.
std::optional<long long> whole_number(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// A decimal comma is accepted as well as a point: "0,5" is how it is written in Brazil.
std::optional<double> real_number(std::string text) {
    // Every comma becomes a point, so "0,5" reads as 0.5. "1,000" becomes "1.000" and reads as
    // 1.0, not a thousand.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars reads "inf" and "nan", so isfinite is what turns them away. A value too large for
    // double is refused through result.ec.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Because refuse is [[noreturn]], callers such as one_of can end on it without a return statement.
[[noreturn]] void refuse(const std::string& reason) {
    throw UsageError(reason);
}

// Returns the value unchanged only when it matches an allowed entry exactly, case included.
// Otherwise the message lists the entries joined by ", ", so for {"linear", "alta"} it ends "(use
// linear, alta)".
std::string one_of(const std::string& option, const std::string& value,
                   const std::vector<std::string>& allowed) {
    if (std::find(allowed.begin(), allowed.end(), value) != allowed.end())
        return value;
    std::string list;
    for (const auto& item : allowed)
        list += (list.empty() ? "" : ", ") + item;
    refuse("valor inválido para " + option + ": \"" + value + "\" (use " + list + ")");
}

// A path or a name given as "" is a mistake on the command line, not a file to look for.
const std::string& not_empty(const std::string& option, const std::string& value) {
    if (value.empty())
        refuse("valor vazio para " + option);
    return value;
}

// Both bounds are inclusive. For --velocidade, "80" and "280" pass and "79" fails. The range check
// comes before the cast, so narrowing to int keeps the value for every range used here (80..280,
// 0..60000, 1..8).
int whole_in_range(const std::string& option, const std::string& value, long long low,
                   long long high) {
    const auto number = whole_number(value);
    if (!number || *number < low || *number > high)
        refuse("valor inválido para " + option + ": \"" + value + "\" (um número inteiro de " +
               std::to_string(low) + " a " + std::to_string(high) + ")");
    return static_cast<int>(*number);
}

// The setters capture `this` and write into `options`, which starts at CliOptions' defaults. A
// Parser therefore has to stay where it was built: a copy's lambdas would still write into the
// original.
struct Parser {
    CliOptions options;

    using ValueSetter = std::function<void(const std::string& option, const std::string& value)>;
    // Keys are option names exactly as typed. "-o" and "-h" are separate keys that share the
    // lambdas of their long forms.
    std::map<std::string, ValueSetter> with_value;
    std::map<std::string, std::function<void()>> flags;

    Parser() {
        // The allowed values are the source names of the kProviders rows. Once one_of accepts the
        // name, the second loop maps it back to the Provider whose row carries it.
        with_value["--fonte"] = [this](const std::string& o, const std::string& v) {
            std::vector<std::string> sources;
            for (const Provider provider : kProviders)
                sources.emplace_back(provider_row(provider).source);
            const std::string source = one_of(o, v, sources);
            for (const Provider provider : kProviders)
                if (source == provider_row(provider).source)
                    options.provider = provider;
        };
        with_value["--voz"] = [this](const std::string& o, const std::string& v) {
            options.voice = not_empty(o, v);
        };
        with_value["--idioma"] = [this](const std::string& o, const std::string& v) {
            options.language = not_empty(o, v);
            options.language_given = true;
        };
        with_value["--perfil"] = [this](const std::string& o, const std::string& v) {
            // "normal" is stored as the default key "normal_22k", while "echolink" and "svxlink"
            // are stored as given. check tells whether --perfil was used only by comparing against
            // "normal_22k", so "--perfil normal" looks the same as no --perfil.
            const std::string key = one_of(o, v, {"normal", "echolink", "svxlink"});
            options.profile_key = key == "normal" ? "normal_22k" : key;
        };
        with_value["--preset"] = [this](const std::string& o, const std::string& v) {
            options.preset = one_of(o, v, {"echolink", "svxlink", "ambos"});
        };
        with_value["--velocidade"] = [this](const std::string& o, const std::string& v) {
            options.rate = whole_in_range(o, v, 80, 280);
        };
        with_value["--volume"] = [this](const std::string& o, const std::string& v) {
            // The value goes through real_number, so "0,5" is accepted. The bounds are inclusive:
            // 0.1 and 1.0 pass, 0.05 fails.
            const auto volume = real_number(v);
            if (!volume || *volume < 0.1 || *volume > 1.0)
                refuse("valor inválido para " + o + ": \"" + v + "\" (um número de 0.1 a 1.0)");
            options.volume = *volume;
        };
        with_value["--saida"] = [this](const std::string& o, const std::string& v) {
            options.output = not_empty(o, v);
        };
        // Copies the --saida setter. parse maps "-o" to "--saida" before its repetition check, so
        // "-o a --saida b" is refused as a repeated option.
        with_value["-o"] = with_value["--saida"];
        with_value["--lote"] = [this](const std::string& o, const std::string& v) {
            options.batch_file = not_empty(o, v);
        };
        with_value["--pacote-svxlink"] = [this](const std::string& o, const std::string& v) {
            options.svxlink_pack = not_empty(o, v);
        };
        with_value["--textos"] = [this](const std::string& o, const std::string& v) {
            options.pack_texts = not_empty(o, v);
        };
        with_value["--pasta"] = [this](const std::string& o, const std::string& v) {
            options.folder = not_empty(o, v);
        };
        with_value["--silencio-inicial"] = [this](const std::string& o, const std::string& v) {
            options.leading_silence_ms = whole_in_range(o, v, 0, 60000);
            // Either silence option sets silence_given, even with the value 0. This lets check
            // refuse "--silencio-inicial 0" next to --pacote-svxlink.
            options.silence_given = true;
        };
        with_value["--silencio-final"] = [this](const std::string& o, const std::string& v) {
            options.trailing_silence_ms = whole_in_range(o, v, 0, 60000);
            options.silence_given = true;
        };
        with_value["--conexoes"] = [this](const std::string& o, const std::string& v) {
            options.connections = whole_in_range(o, v, 1, 8);
            // The flag records an explicit choice, so check can refuse --conexoes for providers it
            // does not suit while the default of 4 passes silently.
            options.connections_given = true;
        };
        with_value["--arquivo-texto"] = [this](const std::string& o, const std::string& v) {
            options.text_file = not_empty(o, v);
        };
        with_value["--dicionario"] = [this](const std::string& o, const std::string& v) {
            options.dictionary_file = not_empty(o, v);
        };
        with_value["--chave-arquivo"] = [this](const std::string& o, const std::string& v) {
            options.key_file = not_empty(o, v);
        };
        with_value["--nivel"] = [this](const std::string& o, const std::string& v) {
            const auto level = real_number(v);
            // Inclusive from -30 to -0.1. A level of 0 dBFS, or any positive level, is refused.
            if (!level || *level < -30 || *level > -0.1)
                refuse("valor inválido para " + o + ": \"" + v + "\" (um número de -30 a -0.1)");
            options.level_dbfs = *level;
        };
        with_value["--reamostragem"] = [this](const std::string& o, const std::string& v) {
            // one_of refuses anything other than the two words before the comparison runs.
            // "linear" then gives Linear and "alta" gives HighQuality.
            options.resampling = one_of(o, v, {"linear", "alta"}) == "linear"
                                     ? ResampleMethod::Linear
                                     : ResampleMethod::HighQuality;
        };
        // Flags are not recorded in parse's `seen`, so a flag given twice is accepted and simply
        // sets the same field again.
        flags["--sem-normalizar"] = [this] { options.normalize = false; };
        flags["--filtro-radio"] = [this] { options.radio_filter = true; };
        flags["--listar-vozes"] = [this] { options.list_voices = true; };
        flags["--aparar"] = [this] { options.trim = true; };
        flags["--texto-literal"] = [this] { options.literal_text = true; };
        flags["--mostrar-texto"] = [this] { options.show_text = true; };
        flags["--refazer"] = [this] { options.remake = true; };
        flags["--help"] = [this] { options.help = true; };
        flags["-h"] = flags["--help"];
        flags["--version"] = [this] { options.version = true; };
    }

    // One pass over the arguments. `i` advances an extra step when an option takes its value from
    // the next argument.
    void parse(const std::vector<std::string>& args) {
        bool options_end = false;
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // A lone "-" (standard input), any one-character argument, anything not starting with
            // '-', and everything after "--" become words. "-5" is not a word: it is looked up as
            // an option and refused as unknown.
            if (options_end || arg == "-" || arg.size() < 2 || arg[0] != '-') {
                options.words.push_back(arg);
                continue;
            }
            if (arg == "--") {
                options_end = true;
                continue;
            }
            std::string name = arg;
            std::optional<std::string> inline_value;
            // Only an argument starting with "--" is split, at its first '='. "--volume=0,5" gives
            // the name "--volume" and the value "0,5", and "--dicionario=a=b" gives the value
            // "a=b". "-o=x" stays whole as a name and is refused as unknown.
            if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                inline_value = arg.substr(eq + 1);
            }
            // The key is never taken from the command line, where every user of the machine
            // can read it.
            if (name == "--chave" || name == "--api-key" || name == "--key")
                refuse(
                    "a API key não é aceita na linha de comando: use VOZELIM_GOOGLE_API_KEY "
                    "ou --chave-arquivo ARQUIVO");
            if (const auto flag = flags.find(name); flag != flags.end()) {
                // An "=" makes inline_value present even when nothing follows it, so "--aparar="
                // is refused too.
                if (inline_value)
                    refuse("a opção " + name + " não aceita valor");
                flag->second();
                continue;
            }
            const auto setter = with_value.find(name);
            if (setter == with_value.end())
                refuse("opção desconhecida: " + name);
            const std::string canonical = name == "-o" ? "--saida" : name;
            // Each value option may appear only once. Aliases are compared under their long name.
            if (std::find(seen.begin(), seen.end(), canonical) != seen.end())
                refuse("opção repetida: " + canonical);
            seen.push_back(canonical);
            // Without "=", the next argument is taken as the value whatever it looks like, so
            // "--voz --aparar" sets the voice to "--aparar". "--voz=" instead passes "", which
            // not_empty refuses.
            if (!inline_value) {
                if (i + 1 >= args.size())
                    refuse("falta o valor de " + name);
                inline_value = args[++i];
            }
            // The setter receives the name as typed, so messages say "-o" when the user typed
            // "-o".
            setter->second(name, *inline_value);
        }
    }

    // Runs after parse, so each check sees the final value of every option regardless of argument
    // order.
    void check() const {
        const CliOptions& o = options;
        // Help and version skip the consistency checks. parse has already thrown for unknown or
        // malformed options, so "--help --bogus" is still a usage error.
        if (o.help || o.version)
            return;
        // --perfil is detected only by a profile_key other than "normal_22k", so "--perfil normal
        // --preset echolink" passes.
        if (o.preset && o.profile_key != "normal_22k")
            refuse("use --perfil ou --preset, não os dois");
        if (o.level_dbfs && !o.normalize)
            refuse("use --nivel ou --sem-normalizar, não os dois");
        // A "-" word counts as text here, like any other word.
        const bool has_text = !o.words.empty() || o.text_file;
        if (!o.words.empty() && o.text_file)
            refuse("use TEXTO ou --arquivo-texto, não os dois");
        // Standard output is recognised by comparing trim(*o.output) with kStandardOutput, not the
        // raw value.
        if (o.output && trim(*o.output) == kStandardOutput && (o.preset || o.folder))
            refuse("--saida - escreve um WAV só, na saída padrão: não use --preset nem --pasta");
        if (o.list_voices && (has_text || o.batch_file || o.output))
            refuse("--listar-vozes não gera arquivos: não use TEXTO, --lote nem --saida");
        if (o.batch_file && (has_text || o.output))
            refuse(
                "--lote lê os textos e caminhos do arquivo: não use TEXTO, --arquivo-texto "
                "nem --saida");
        // An SVXLink pack fixes its own text, paths, rate and trimming. Any option that would
        // choose one of these is refused alongside it, including a --perfil other than normal.
        if (o.svxlink_pack && (has_text || o.batch_file || o.output || o.folder || o.list_voices ||
                               o.preset || o.profile_key != "normal_22k" || o.trim))
            refuse(
                "--pacote-svxlink grava a voz inteira em PASTA/pt_BR, a 16000 Hz, aparando "
                "cada clipe conforme a lista: não use TEXTO, --arquivo-texto, --lote, --saida, "
                "--pasta, --listar-vozes, --perfil, --preset nem --aparar");
        if (o.literal_text && o.dictionary_file)
            refuse("use --dicionario ou --texto-literal, não os dois");
        if (o.show_text && (o.list_voices || o.svxlink_pack))
            refuse(
                "--mostrar-texto mostra o texto de um aviso ou de um lote: não use "
                "--listar-vozes nem --pacote-svxlink");
        if (o.svxlink_pack && !o.normalize)
            refuse(
                "--pacote-svxlink nivela cada clipe, a -6 dBFS ou ao --nivel: não use "
                "--sem-normalizar");
        // SVXLink joins the clips into numbers and phrases: silence added to each would
        // part them.
        if (o.svxlink_pack && o.silence_given)
            refuse(
                "--pacote-svxlink não aceita --silencio-inicial nem --silencio-final: o SVXLink "
                "junta os clipes em números e frases");
        // The pack options --textos and --refazer mean nothing without --pacote-svxlink, so each
        // is refused alone.
        if (o.pack_texts && !o.svxlink_pack)
            refuse("--textos vale só com --pacote-svxlink");
        if (o.remake && !o.svxlink_pack)
            refuse("--refazer vale só com --pacote-svxlink");
        // The last two checks depend on the provider chosen by --fonte, or on the default Local.
        const ProviderRow& row = provider_row(o.provider);
        // A worker kept a number of requests ahead of its own opens no connections.
        if (o.connections_given && row.batch_requests_ahead > 0)
            refuse("--conexoes vale só para as fontes edge e google");
        // Only a provider with languages of its own picks a voice by language.
        if (o.language_given && row.languages != o.provider && !o.list_voices)
            refuse("--idioma vale só para as fontes edge e google e para --listar-vozes");
    }
};

}  // namespace

// parse must come before check, because check reads what every setter left. The options are
// returned by value once both have passed.
CliOptions parse_options(const std::vector<std::string>& args) {
    Parser parser;
    parser.parse(args);
    parser.check();
    return parser.options;
}

// With --nivel, the level in dBFS is converted by peak_for_level. Without it, the peak is
// kNormalisedPeak.
int normalized_peak(const CliOptions& options) {
    return options.level_dbfs ? peak_for_level(*options.level_dbfs) : kNormalisedPeak;
}

std::string version_text() {
    return std::string("vozelim-cli ") + VOZELIM_VERSION;
}

// The ranges and defaults printed here (80..280, 0.1..1.0, 1..8, -30 to -0.1, 0..60000 is not
// printed) repeat the ones the setters enforce, so a change to one needs the same change in the
// other.
std::string help_text() {
    return R"(Uso: vozelim-cli [opções] TEXTO...
       vozelim-cli [opções] --lote ARQUIVO [--pasta PASTA]
       vozelim-cli --listar-vozes [--fonte FONTE] [--idioma CÓDIGO]
       vozelim-cli [opções] --pacote-svxlink PASTA [--textos ARQUIVO]

Gera arquivos WAV (PCM 16 bits, mono) a partir de um texto, como a janela do Vozelim.
Sem TEXTO, ou com "-", o texto vem da entrada padrão (UTF-8).

Fonte e voz:
  --fonte local|edge|google  provedor de voz (padrão: local)
  --voz ID                   voz: id do mecanismo local, nome curto do Edge ou nome da
                             voz do Google; sem ela, a voz é escolhida como na janela
                             (português do Brasil primeiro) e indicada na saída de erro
  --idioma CÓDIGO            idioma das fontes online (padrão: pt-BR); com
                             --listar-vozes, também o das vozes locais
  --listar-vozes             lista as vozes da fonte: id, rótulo e idiomas, separados
                             por tabulação; com --idioma, só as desse idioma
  --conexoes 1..8            sínteses ao mesmo tempo nos lotes e pacotes das fontes edge
                             e google, cada uma em sua conexão (padrão: 4); um serviço
                             que recusa por excesso reduz as conexões pela metade

Arquivo:
  -o, --saida CAMINHO        arquivo de saída (padrão: tts.wav); ".wav" é acrescentado
                             quando falta, e as pastas que faltam são criadas; com "-",
                             o WAV vai para a saída padrão
  --pasta PASTA              pasta dos arquivos (padrão: a pasta atual)
  --perfil normal|echolink|svxlink
                             perfil de áudio: 22050, 8000 ou 16000 Hz (padrão: normal)
  --preset echolink|svxlink|ambos
                             grava {nome}_echolink.wav e/ou {nome}_svxlink.wav, como os
                             botões de preset da janela (ambos: uma síntese, dois arquivos)
  --velocidade 80..280       velocidade (padrão: 180)
  --volume 0.1..1.0          volume (padrão: 1.0)
  --sem-normalizar           não normaliza o pico do áudio
  --nivel DBFS               normaliza o pico a DBFS, de -30 a -0.1 (padrão: o pico 32111
                             da janela, cerca de -0.18; os sons do SVXLink usam -6)
  --reamostragem linear|alta
                             conversão da taxa de amostragem: alta (padrão) filtra o que
                             passa da nova frequência de Nyquist, sem dobrá-lo de volta
                             na banda (libsoxr); linear é a da janela, por interpolação
  --filtro-radio             filtra a faixa de voz do rádio: corta abaixo de 300 Hz (os
                             tons CTCSS) e, a 16000 e 22050 Hz, acima de 3400 Hz
  --aparar                   remove o silêncio do início e do fim
  --silencio-inicial MS      acrescenta MS milissegundos de silêncio no início
  --silencio-final MS        acrescenta MS milissegundos de silêncio no fim

Texto:
  --arquivo-texto ARQUIVO    lê o texto de um arquivo (UTF-8)
  --lote ARQUIVO             gera vários arquivos: cada linha não vazia é
                             CAMINHO<TAB>TEXTO, com CAMINHO relativo a --pasta (# comenta)
  --texto-literal            a voz recebe o texto como foi digitado, sem lê-lo como
                             texto de rádio (indicativos no alfabeto fonético,
                             frequências e unidades por extenso, códigos Q, horas, datas)
  --dicionario ARQUIVO       pronúncias próprias, antes do texto de rádio: linhas
                             PALAVRA<TAB>DITA COMO e re:EXPRESSÃO<TAB>DITA COMO
  --mostrar-texto            mostra na saída padrão o texto como a voz o recebe (uma
                             linha por linha de um lote), sem falar nem gravar
  Um arquivo de texto que não é UTF-8 é lido como Windows-1252, com um aviso.

Voz do SVXLink:
  --pacote-svxlink PASTA     grava a voz em português do Brasil para o SVXLink em
                             PASTA/pt_BR: um WAV de 16000 Hz por clipe, em
                             PASTA/pt_BR/CONTEXTO/NOME.wav, com o pico a -6 dBFS (ou o
                             de --nivel), os links dos clipes repetidos e os scripts
                             de events.d (a gramática locale.tcl e os eventos dos
                             módulos que contam); copie pt_BR para
                             /usr/share/svxlink/sounds e use DEFAULT_LANG=pt_BR
  --textos ARQUIVO           textos próprios: linhas CONTEXTO/NOME<TAB>TEXTO (# comenta);
                             um clipe que falta fica com o nosso texto; um nome que não
                             é de clipe é erro de uso, antes de qualquer síntese
  --refazer                  gera de novo todos os clipes; sem ela, o pacote gera só os
                             que faltam ou mudaram, conforme o índice PASTA/pt_BR/vozelim.tsv
                             (clipe, texto, fonte:voz e ajustes de cada WAV)

Google:
  A API key vem da variável de ambiente VOZELIM_GOOGLE_API_KEY ou de
  --chave-arquivo ARQUIVO (primeira linha); nunca da linha de comando.

Outras:
  -h, --help                 mostra esta ajuda
  --version                  mostra a versão

Variáveis de ambiente (para proxies e testes):
  VOZELIM_GOOGLE_URL         serviço do Google (padrão: https://texttospeech.googleapis.com)
  VOZELIM_EDGE_URL           serviço do Edge (padrão: https://speech.platform.bing.com);
                             a síntese usa o mesmo endereço por WebSocket (wss:// ou ws://)

Saída: 0 sucesso; 1 falha de síntese ou de arquivo; 2 erro de uso;
130 interrompido (Ctrl-C), 143 encerrado (SIGTERM).
)";
}

}  // namespace vozelim::cli
