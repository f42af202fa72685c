#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/wav_convert.h"
#include "session/provider.h"

namespace vozelim::cli {

// What the command line asks for, checked for range and consistency.
struct CliOptions {
    Provider provider = Provider::Local;
    std::optional<std::string> voice;  // the provider's own voice id
    // Only meaningful for the online providers; `language_given` tells an explicit choice
    // from the default.
    std::string language = "pt-BR";
    bool language_given = false;
    std::string profile_key = "normal_22k";
    std::optional<std::string> preset;  // "echolink", "svxlink" or "ambos"
    int rate = 180;
    double volume = 1.0;
    bool normalize = true;
    // The peak's level in dBFS, −30 to −0.1; without it, the window's 32111.
    std::optional<double> level_dbfs;
    // Band-limited unless "--reamostragem linear" asks for the window's default.
    ResampleMethod resampling = ResampleMethod::HighQuality;
    bool radio_filter = false;
    std::optional<std::string> output;  // the window's file name field
    std::optional<std::string> folder;  // the window's folder field; the batch's root
    bool list_voices = false;
    std::optional<std::string> batch_file;
    // The folder an SVXLink voice is written into (as its pt_BR folder), and the operator's
    // own table of texts for it.
    std::optional<std::string> svxlink_pack;
    std::optional<std::string> pack_texts;
    // A pack makes again every clip, not only those its index does not vouch for.
    bool remake = false;
    // Syntheses at once, each on a connection of its own, for the online providers.
    int connections = 4;
    bool connections_given = false;
    bool trim = false;
    int leading_silence_ms = 0;
    int trailing_silence_ms = 0;
    bool silence_given = false;
    std::optional<std::string> text_file;
    // Radio text unless --texto-literal; the operator's dictionary before it.
    bool literal_text = false;
    std::optional<std::string> dictionary_file;
    // Prints what the voice would get instead of speaking.
    bool show_text = false;
    std::optional<std::string> key_file;
    // The words of the text, joined by spaces; "-" (or nothing) reads standard input.
    std::vector<std::string> words;
    bool help = false;
    bool version = false;
};

// A command line that cannot be run as written; what() is the one-line reason.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
CliOptions parse_options(const std::vector<std::string>& args);

// The text --help prints.
std::string help_text();

// "vozelim-cli {version}".
std::string version_text();

// The peak normalisation aims at: the level's, or the window's 32111.
int normalized_peak(const CliOptions& options);

// The --saida that sends the WAV to standard output.
inline constexpr const char* kStandardOutput = "-";

// The hint printed under every usage error.
inline constexpr const char* kUsageHint = "Use \"vozelim-cli --help\" para ver as opções.";

}  // namespace vozelim::cli
