/*
 * Checks the text format of the pack index: pack_index_text writes entries of clip, text, voice
 * and digest plus an optional default-voice line, parse_pack_index reads them back into a map
 * keyed by clip, and pack_index_default_voice reads only that default-voice line. Reading is
 * strict line by line, so a bad line drops just itself and the lines around it still count.
 * settings_digest turns a settings description into a short hex key.
 */
#include "cli/pack_index.h"

#include <gmock/gmock.h>

namespace vozelim::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(PackIndexTest, WhatIsWrittenIsReadBackWithTabsNewlinesAndBackslashes) {
    const std::vector<IndexEntry> entries = {
        {"Default/0", "zero", "edge:pt-BR-FranciscaNeural", "0123456789abcdef"},
        {"Core/a b", "um\tdois\nlinha\r\\fim\\t", "google:pt-BR-Standard-A", "fedcba9876543210"},
    };
    // The second text holds a tab, a newline, a carriage return and literal backslashes, so a
    // round trip only passes if each of them is escaped on writing and unescaped on reading.
    const std::string text = pack_index_text(entries);
    // A raw newline left inside a field would split the entry into two lines, so "dois" must never
    // be followed by a real line break.
    EXPECT_EQ(text.find("dois\n"), std::string::npos) << text;
    const auto read = parse_pack_index(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at("Default/0"), entries[0]);
    EXPECT_EQ(read.at("Core/a b"), entries[1]);
}

// Every line that cannot be read vouches for nothing; the lines around it still count.
TEST(PackIndexTest, LinesThatCannotBeReadAreLeftOut) {
    // The good line sits between a comment line and the case under test, so each case shows that a
    // refusal touches one line only.
    const std::string good = "Default/1\tum\tedge:v\tdigest1\n";
    // For "a clip named twice" both copies are refused, not only the second, since Default/2 must
    // be absent afterwards.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"three fields", "Default/2\tdois\tedge:v\n"},
        {"five fields", "Default/2\tdois\tedge:v\td\textra\n"},
        {"an empty field", "Default/2\t\tedge:v\td\n"},
        {"an unknown escape", "Default/2\tdo\\is\tedge:v\td\n"},
        {"a backslash at the end", "Default/2\tdois\tedge:v\td\\\n"},
        {"invalid UTF-8", "Default/2\tdo\xC3\tedge:v\td\n"},
        {"a line cut short", "Default/2\tdois\ted"},
        {"a clip named twice", "Default/2\tdois\tedge:v\td\nDefault/2\tdois\tedge:v\td\n"},
    };
    for (const auto& [what, line] : cases) {
        const auto read = parse_pack_index("# comment\n" + good + line);
        EXPECT_EQ(read.count("Default/2"), 0u) << what;
        EXPECT_EQ(read.count("Default/1"), 1u) << what;
    }
    // A CRLF ending is accepted: the carriage return is not kept as part of the digest field.
    const auto crlf = parse_pack_index("Default/1\tum\tedge:v\tdigest1\r\n");
    EXPECT_THAT(crlf,
                ElementsAre(Pair("Default/1", IndexEntry{"Default/1", "um", "edge:v", "digest1"})));
}

// The default voice has a line of its own, which no clip's line is taken from.
TEST(PackIndexTest, TheDefaultVoiceIsReadBackAndOnlyWhenItsLineCanBeRead) {
    const std::vector<IndexEntry> entries = {{"Default/1", "um", "edge:v", "digest1"}};
    const DefaultVoice voice{"pt-BR", "edge:pt-BR-FranciscaNeural"};
    // The default-voice line is written into the same text as the clip lines, yet parse_pack_index
    // still yields only Default/1.
    const std::string text = pack_index_text(entries, voice);
    EXPECT_EQ(pack_index_default_voice(text), voice);
    EXPECT_THAT(parse_pack_index(text), ElementsAre(Pair("Default/1", entries[0])));
    // With no voice given, no default-voice line is written, so reading one gives nullopt.
    EXPECT_EQ(pack_index_default_voice(pack_index_text(entries)), std::nullopt);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no voice", "# voz padrão\tpt-BR\n"},
        {"an empty language", "# voz padrão\t\tedge:v\n"},
        {"no provider", "# voz padrão\tpt-BR\tpt-BR-FranciscaNeural\n"},
        {"a third field", "# voz padrão\tpt-BR\tedge:v\tmore\n"},
        {"invalid UTF-8", "# voz padrão\tpt-BR\tedge:v\xC3\n"},
        {"two lines", "# voz padrão\tpt-BR\tedge:a\n# voz padrão\tpt-BR\tedge:b\n"},
    };
    // Each case is wrapped in a comment line and a valid clip line, so only the default-voice line
    // itself can cause the nullopt.
    for (const auto& [what, lines] : cases)
        EXPECT_EQ(pack_index_default_voice("# clipe\n" + lines + "Default/1\tum\tedge:v\td\n"),
                  std::nullopt)
            << what;
}

TEST(PackIndexTest, SettingsDigestIsShortAndTellsDescriptionsApart) {
    // The same description always gives the same 16 lowercase hex digits, and a one-character
    // change, -6 to -5, gives a different digest.
    const std::string a = settings_digest("rate=180;level=-6");
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a, settings_digest("rate=180;level=-6"));
    EXPECT_NE(a, settings_digest("rate=180;level=-5"));
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace vozelim::cli
