// The command line's options at the edges of what they accept.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "audio/radio_filter.h"
#include "cli/cli_options.h"

namespace vozelim::cli {
namespace {

// Appends the word "oi" after the options under test, so each call also carries a text to speak;
// args is taken by value, so the caller's list stays as it was.
CliOptions parsed(std::vector<std::string> args) {
    args.push_back("oi");
    return parse_options(args);
}

// Each end of every range is accepted, in both the "--option value" and the "--option=value" form.
TEST(CliOptionsTest, RangesIncludeBothEnds) {
    EXPECT_EQ(parsed({"--velocidade", "80"}).rate, 80);
    EXPECT_EQ(parsed({"--velocidade=280"}).rate, 280);
    EXPECT_DOUBLE_EQ(parsed({"--volume", "0.1"}).volume, 0.1);
    // A comma is read as a decimal separator, so "0,1" gives the same 0.1 as "0.1".
    EXPECT_DOUBLE_EQ(parsed({"--volume", "0,1"}).volume, 0.1);
    EXPECT_DOUBLE_EQ(parsed({"--volume", "1.0"}).volume, 1.0);
    EXPECT_DOUBLE_EQ(parsed({"--volume", "1"}).volume, 1.0);
    EXPECT_EQ(parsed({"--silencio-inicial", "0"}).leading_silence_ms, 0);
    EXPECT_EQ(parsed({"--silencio-inicial", "60000"}).leading_silence_ms, 60000);
    EXPECT_EQ(parsed({"--silencio-final", "0"}).trailing_silence_ms, 0);
    EXPECT_EQ(parsed({"--silencio-final", "60000"}).trailing_silence_ms, 60000);
    EXPECT_DOUBLE_EQ(parsed({"--nivel", "-30"}).level_dbfs.value(), -30);
    EXPECT_DOUBLE_EQ(parsed({"--nivel=-0.1"}).level_dbfs.value(), -0.1);

    // With no options at all: rate 180, volume 1.0, normalising on, no leading or trailing silence
    // and profile normal_22k.
    const CliOptions defaults = parsed({});
    EXPECT_EQ(defaults.rate, 180);
    EXPECT_DOUBLE_EQ(defaults.volume, 1.0);
    EXPECT_TRUE(defaults.normalize);
    EXPECT_EQ(defaults.leading_silence_ms, 0);
    EXPECT_EQ(defaults.trailing_silence_ms, 0);
    EXPECT_EQ(defaults.profile_key, "normal_22k");
}

TEST(CliOptionsTest, JustOutsideTheRangesIsRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"--velocidade", "79"},       {"--velocidade", "281"},
        {"--velocidade", "80.0"},     {"--velocidade", " 80"},
        {"--velocidade", ""},         {"--volume", "0.0999"},
        {"--volume", "1.0001"},       {"--volume", "0"},
        {"--volume", "nan"},          {"--volume", ""},
        {"--silencio-inicial", "-1"}, {"--silencio-inicial", "60001"},
        {"--silencio-final", "-1"},   {"--silencio-final", "60001"},
        {"--silencio-final", "1e3"},  {"--velocidade", "9223372036854775808"},
        {"--nivel", "-30.01"},        {"--nivel", "-0.09"},
    };
    // Each case is one step past an end or a malformed number, such as a fraction, a leading
    // space, an exponent or 2^63, which does not fit a signed 64-bit integer.
    for (const auto& args : refused) {
        EXPECT_THROW(parsed(args), UsageError) << args[0] << " " << args[1];
    }
}

// The help names the band the radio filter passes.
TEST(CliOptionsTest, HelpNamesTheRadioBand) {
    // The band edges are cast to int, so the help must quote the filter's own limits as whole
    // hertz.
    const std::string help = help_text();
    EXPECT_THAT(help,
                ::testing::HasSubstr("abaixo de " +
                                     std::to_string(static_cast<int>(kRadioBandLowHz)) + " Hz"));
    EXPECT_THAT(help,
                ::testing::HasSubstr("acima de " +
                                     std::to_string(static_cast<int>(kRadioBandHighHz)) + " Hz"));
}

TEST(CliOptionsTest, WordsOptionsAndTheirEnd) {
    // A lone "-" is a word, and "--" ends the options, so "--velocidade" and "-x" after it become
    // words and the rate stays 180.
    const CliOptions options =
        parse_options({"-", "--aparar", "a", "--", "--velocidade", "-x", "b"});
    EXPECT_TRUE(options.trim);
    EXPECT_THAT(options.words, ::testing::ElementsAre("-", "a", "--velocidade", "-x", "b"));
    EXPECT_EQ(options.rate, 180);
    // "-o" and "--saida" are one option.
    EXPECT_THROW(parse_options({"-o", "a", "--saida=b", "oi"}), UsageError);
    EXPECT_THROW(parse_options({"--saida=", "oi"}), UsageError);
}

}  // namespace
}  // namespace vozelim::cli
