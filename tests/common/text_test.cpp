#include <gtest/gtest.h>

#include "common/audio_profile.h"
#include "common/text.h"

namespace vozelim {
namespace {

TEST(TextTest, TrimRemovesUnicodeWhiteSpaceOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"  \t\n", ""},
        {" abc ", "abc"},
        {"\xC2\xA0nbsp\xC2\xA0", "nbsp"},                        // no-break space
        {"\xE3\x80\x80ideographic\xE2\x80\x83", "ideographic"},  // U+3000, U+2003
        {"a b", "a b"},
        {" ação ", "ação"},
        {"\xFF ", "\xFF"},  // invalid bytes are kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(TextTest, Utf8RepairReplacesOrDrops) {
    EXPECT_EQ(utf8_replace_invalid("ok"), "ok");
    EXPECT_EQ(utf8_replace_invalid("a\xFF"
                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf8_replace_invalid("\xE2\x82"), "\xEF\xBF\xBD");  // truncated sequence
    EXPECT_EQ(utf8_replace_invalid("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_drop_invalid("pt\xC3-BR\xF0\x9F\x98\x80"), "pt-BR\xF0\x9F\x98\x80");
}

TEST(TextTest, Windows1252BecomesUtf8) {
    // "Estação" as an older Notepad in Brazil saves it, the euro sign and curly quotes of
    // 0x80..0x9F, and a byte the code page leaves undefined.
    EXPECT_EQ(windows_1252_to_utf8("Esta\xE7\xE3o"), "Estação");
    EXPECT_EQ(windows_1252_to_utf8("\x80 \x93x\x94 \x96 \x9F\xFF"), "€ “x” – Ÿÿ");
    EXPECT_EQ(windows_1252_to_utf8("\x81"), "\xC2\x81");
    EXPECT_EQ(windows_1252_to_utf8("plain"), "plain");
    EXPECT_TRUE(is_valid_utf8("Estação €"));
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_FALSE(is_valid_utf8("Esta\xE7\xE3o"));
    EXPECT_FALSE(is_valid_utf8("\xE2\x82"));  // truncated at the end
}

TEST(TextTest, ProfilesInTheirFixedOrder) {
    ASSERT_EQ(AUDIO_PROFILES.size(), 3u);
    EXPECT_EQ(AUDIO_PROFILES[0], (AudioProfile{"normal_22k", "Normal (22050 Hz)", 22050}));
    EXPECT_EQ(AUDIO_PROFILES[1], (AudioProfile{"echolink", "EchoLink (8000 Hz)", 8000}));
    EXPECT_EQ(AUDIO_PROFILES[2], (AudioProfile{"svxlink", "SVXLink (16000 Hz)", 16000}));
}

}  // namespace
}  // namespace vozelim
