/*
 * Checks decode_base64_lenient with fixed cases, with a round trip through Qt's own encoder, and
 * with inputs whose last group is incomplete. The cases pin its rules: characters outside the
 * standard alphabet are skipped, an "=" that completes a group ends decoding and whatever follows
 * is ignored, and an "=" that completes nothing is skipped. Digits left over without forming a
 * full group raise Base64Error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "engines/google/base64.h"

namespace vozelim::google {
namespace {

using ::testing::HasSubstr;

// Copies the decoded bytes into a string, so EXPECT_EQ can compare and print them.
std::string decoded(const std::string& text) {
    const std::vector<std::uint8_t> bytes = decode_base64_lenient(text);
    return std::string(bytes.begin(), bytes.end());
}

TEST(LenientBase64, SkipsNoiseAndStopsAtCompletingPadding) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDRA==", "ABCD"},
        {" Q U\r\nJ*D\t", "ABC"},  // characters outside the alphabet
        {"QQ==QUJD", "A"},         // text after the padding
        {"QUI=this is ignored!", "AB"},
        {"QQ=\n=", "A"},   // noise between the "="
        {"=QUJD", "ABC"},  // an "=" that completes nothing
        {"Q=Q==", "A"},
        {"QU=J=", "AB"},  // a lone "=" before more digits
        {"+/+/", "\xfb\xff\xbf"},
        {"-_-_QUJD", "ABC"},  // the URL-safe alphabet is not ours
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.text), c.bytes) << c.text;
}

// (i*7+3) mod 256 over 770 values reaches every byte value, because 7 is odd. Lengths 0 to 5 cover
// every padding form, and Qt's toBase64 produces the standard alphabet with padding.
TEST(LenientBase64, RoundTripsEveryByteValue) {
    QByteArray bytes;
    for (int i = 0; i < 256 * 3 + 2; ++i)
        bytes.append(static_cast<char>((i * 7 + 3) % 256));
    for (qsizetype length : {0, 1, 2, 3, 4, 5, 100, static_cast<int>(bytes.size())}) {
        const QByteArray original = bytes.left(length);
        EXPECT_EQ(decoded(original.toBase64().toStdString()), original.toStdString()) << length;
    }
}

TEST(LenientBase64, IncompleteLastGroupFailsWithADescription) {
    for (const std::string text : {"Q", "QUJDR", "QUJDRA", "QUJDRAB", "QQ=", "QUJDRA=", "QQ=x"}) {
        try {
            decode_base64_lenient(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const Base64Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("Base64")) << text;
        }
    }
}

}  // namespace
}  // namespace vozelim::google
