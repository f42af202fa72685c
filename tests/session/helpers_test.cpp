/*
 * Table-driven checks of small session helpers: refusing text whose speech would overflow a WAV,
 * mapping rate and volume to signed percentages for Edge prosody, splitting file stems and
 * extensions, building voice labels, spotting Brazilian Portuguese voices, making name sort keys,
 * and a map that keeps insertion order. Each test stands alone and feeds literal values straight
 * to its helper.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/edge_prosody.h"
#include "session/file_names.h"
#include "session/ordered_map.h"
#include "session/speech_length.h"
#include "session/voice_labels.h"

namespace vozelim {
namespace {

// About a tenth of a second a byte at 180 words per minute, against 4 GiB at 24000 Hz.
TEST(SpeechLengthTest, TextsWhoseSpeechCannotFitAWavAreRefused) {
    // At 180 words per minute the limit falls between 850 and 950 thousand bytes, and it grows
    // with the rate. At 80, speech lasts 180/80 = 2.25 times longer, so 500 thousand bytes weigh
    // like 1.125 million and are refused. A million bytes at 280 weigh like about 643 thousand and
    // pass.
    const struct {
        std::size_t bytes;
        long long rate;
        bool refused;
    } cases[] = {
        {100 * 1000, 180, false}, {850 * 1000, 180, false},
        {950 * 1000, 180, true},  {2 * 1000 * 1000, 180, true},
        {500 * 1000, 80, true},   {1000 * 1000, 280, false},
        {0, 180, false},
    };
    for (const auto& c : cases) {
        const auto refusal = speech_too_long_for_wav(c.bytes, c.rate);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.bytes << " at " << c.rate;
        if (refusal) {
            EXPECT_THAT(*refusal, ::testing::HasSubstr("4 GiB"));
        }
    }
}

// Rates are measured against 180 as +0%: 200 gives (200/180 − 1) × 100 = 11.1, shown as +11.
// Results beyond ±100 are clamped, so 540 (+200) reads +100 and −900 reads −100. Volumes use (v −
// 1) × 100, and a result that rounds to zero, as 0.996 does, prints +0%.
TEST(EdgeProsodyTest, RateAndVolumeBecomeSignedWholePercentages) {
    const std::vector<std::pair<double, std::string>> rates = {
        {180, "+0%"},   {200, "+11%"}, {100, "-44%"},   {80, "-56%"}, {280, "+56%"},
        {540, "+100%"}, {0, "-100%"},  {-900, "-100%"}, {179, "-1%"}, {181, "+1%"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(_edge_percent_from_rate(rate), text) << rate;

    const std::vector<std::pair<double, std::string>> volumes = {
        {1.0, "+0%"},   {0.5, "-50%"},  {0.1, "-90%"},  {0.996, "+0%"},
        {0.999, "+0%"}, {3.0, "+100%"}, {-1.0, "-100%"}};
    for (const auto& [volume, text] : volumes) {
        EXPECT_EQ(_edge_percent_from_volume(volume), text) << volume;
    }
}

TEST(EdgeProsodyTest, HalvesRoundToTheEvenNeighbour) {
    // (v - 1) * 100 lands exactly on a half for these volumes.
    EXPECT_EQ(_edge_percent_from_volume(1.125), "+12%");  // 12.5
    EXPECT_EQ(_edge_percent_from_volume(1.375), "+38%");  // 37.5
    EXPECT_EQ(_edge_percent_from_volume(0.875), "-12%");  // -12.5
    EXPECT_EQ(_edge_percent_from_volume(0.625), "-38%");  // -37.5
    EXPECT_EQ(_edge_percent_from_volume(1.005), "+0%");   // just under 0.5 in binary
}

// Only the last component counts, after any trailing slash, so a dot in a folder name is ignored.
// A leading dot alone or a trailing dot gives no extension, and letter case is kept.
TEST(FileNamesTest, StemAndExtensionFollowTheLastDotOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* stem;
        const char* extension;
    };
    const Case cases[] = {{"aviso.wav", "aviso", ".wav"},
                          {"Aviso.WAV", "Aviso", ".WAV"},
                          {"aviso.mp3", "aviso", ".mp3"},
                          {"a.b.c", "a.b", ".c"},
                          {"sub/dir/aviso.wav", "aviso", ".wav"},
                          {"/abs/aviso", "aviso", ""},
                          {".hidden", ".hidden", ""},
                          {"aviso.", "aviso.", ""},
                          {"pasta.v2/aviso", "aviso", ""},
                          {"sub/", "sub", ""},
                          {"..", "..", ""},
                          {"x", "x", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
        EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
    }
}

// Gender goes in parentheses and languages in brackets joined by ", ", each left out when empty.
// The name is trimmed of spaces, the no-break space included.
TEST(VoiceLabelsTest, LabelsLeaveOutEmptyParts) {
    EXPECT_EQ(_voice_label({"id", "Maria", "Feminina", {"pt-BR"}}), "Maria (Feminina) [pt-BR]");
    EXPECT_EQ(_voice_label({"id", "Ana", "", {}}), "Ana");
    EXPECT_EQ(_voice_label({"id", "Bob", "", {"en-US", "en-GB"}}), "Bob [en-US, en-GB]");
    EXPECT_EQ(_voice_label({"id", "", "", {}}), "");
    EXPECT_EQ(_voice_label({"id", "\u00a0Zé ", "", {}}), "Zé");
}

// A language tag matches regardless of case and with either a hyphen or an underscore. A name that
// mentions Brazil or Brasil also counts, while pt-PT does not.
TEST(VoiceLabelsTest, BrazilianPortugueseIsFoundInNameOrLanguages) {
    EXPECT_TRUE(_is_pt_br_voice({"", "Zélia", "", {"pt-BR"}}));
    EXPECT_TRUE(_is_pt_br_voice({"", "Voz", "", {"en", "PT_br"}}));
    EXPECT_TRUE(_is_pt_br_voice({"", "Microsoft Maria - Portuguese (Brazil)", "", {}}));
    EXPECT_TRUE(_is_pt_br_voice({"", "Brasil", "", {}}));
    EXPECT_FALSE(_is_pt_br_voice({"", "Anna", "", {"en-US"}}));
    EXPECT_FALSE(_is_pt_br_voice({"", "Joana", "", {"pt-PT"}}));
    // Name and languages are joined by a space: no marker across the seam.
    EXPECT_FALSE(_is_pt_br_voice({"", "pt", "", {"-br"}}));
}

// Keys fold case, so "anna" sorts before "Bob" even though B comes before a by code point.
// Accented letters are not folded to plain ones, so they land after z.
TEST(VoiceLabelsTest, SortKeysCompareByCodePoint) {
    EXPECT_LT(name_sort_key("anna"), name_sort_key("Bob"));
    EXPECT_LT(name_sort_key("Zoe"), name_sort_key("Álvaro"));  // U+00E1 after 'z'
    EXPECT_LT(name_sort_key("Élise"), name_sort_key("Ñandu"));
    EXPECT_EQ(name_sort_key("ÉLISE"), name_sort_key("élise"));
}

// Inserting a key again replaces its value but keeps its first position. find returns a pointer,
// which is null when the key is absent.
TEST(OrderedMapTest, KeepsFirstPlaceAndLastValue) {
    OrderedMap<int> map;
    map.insert("b", 1);
    map.insert("a", 2);
    map.insert("b", 3);
    EXPECT_THAT(map.keys(), ::testing::ElementsAre("b", "a"));
    EXPECT_EQ(*map.find("b"), 3);
    EXPECT_EQ(map.find("c"), nullptr);
}

}  // namespace
}  // namespace vozelim
