/*
 * Tests three helpers: the JSON string escaper, the builder for Google synthesis request bodies,
 * and the lenient Base64 decoder. Most checks are tables of input and expected output. Base64 is
 * also round-tripped against Qt's own encoder. A final test checks that an incomplete last group
 * throws Base64Error and that its message mentions Base64.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "engines/google_json.h"

namespace vozelim {
namespace {

using ::testing::HasSubstr;

TEST(JsonString, EscapesEverythingOutsidePrintableAscii) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"Olá, mundo ~!", R"("Ol\u00e1, mundo ~!")"},
        {"ação", R"("a\u00e7\u00e3o")"},
        {"say \"hi\" \\ / ok", R"("say \"hi\" \\ / ok")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"\xc2\xa0\xef\xbf\xbf", R"("\u00a0\uffff")"},  // no-break space, U+FFFF
        {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},      // U+1F600, a surrogate pair
        {"\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},      // U+10FFFF
        {"a\xff"
         "b",
         R"("a\ufffdb")"},                                  // invalid UTF-8
        {"\xe2\x82\xac\xe2\x80\x94", R"("\u20ac\u2014")"},  // € —
    };
    // Streaming c.text makes a failure report name the input that produced it.
    for (const auto& c : cases)
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// The whole body is compared as one string, so key order and the single space after each ":" and
// "," must match exactly. The text is escaped the same way as json_string.
TEST(GoogleSynthesisBody, IsByteForByteTheServicesForm) {
    EXPECT_EQ(google_synthesis_body("Olá \"mundo\"\n😀", "pt-BR", "pt-BR-Wavenet-A", 8000),
              R"({"input": {"text": "Ol\u00e1 \"mundo\"\n\ud83d\ude00"}, )"
              R"("voice": {"languageCode": "pt-BR", "name": "pt-BR-Wavenet-A"}, )"
              R"("audioConfig": {"audioEncoding": "LINEAR16", "sampleRateHertz": 8000}})");
}

// Turns the decoded bytes into a std::string so EXPECT_EQ can compare them with string literals
// and print them on failure.
std::string decoded(const std::string& text) {
    const std::vector<std::uint8_t> bytes = decode_base64_lenient(text);
    return std::string(bytes.begin(), bytes.end());
}

// Any character outside the standard alphabet is skipped, including the URL-safe "-" and "_".
// Decoding stops once an "=" completes a four-character group, and an "=" that cannot complete one
// is skipped. For example, in "Q=Q==" the first "=" follows a single digit and is dropped, and
// "QQ==" then completes a group to give "A".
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

// The bytes are 770 values of (i*7+3)%256. Because 7 is coprime with 256, the first 256 of them
// cover every byte value. The lengths include 0, each remainder mod 3, and the full 770 bytes (770
// mod 3 is 2), so every padding case is exercised.
TEST(LenientBase64, RoundTripsEveryByteValue) {
    QByteArray bytes;
    for (int i = 0; i < 256 * 3 + 2; ++i)
        bytes.append(static_cast<char>((i * 7 + 3) % 256));
    for (qsizetype length : {0, 1, 2, 3, 4, 5, 100, static_cast<int>(bytes.size())}) {
        const QByteArray original = bytes.left(length);
        EXPECT_EQ(decoded(original.toBase64().toStdString()), original.toStdString()) << length;
    }
}

// Each input either ends with one to three digits and no padding, or has an "=" that leaves its
// group unfinished. The decoder must throw for each of them rather than return a partial result.
TEST(LenientBase64, IncompleteLastGroupFailsWithADescription) {
    for (const std::string text : {"Q", "QUJDR", "QUJDRA", "QUJDRAB", "QQ=", "QUJDRA=", "QQ=x"}) {
        try {
            decode_base64_lenient(text);
            // ADD_FAILURE records the failure but lets the loop go on to the remaining inputs.
            ADD_FAILURE() << text << " decoded";
        } catch (const Base64Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("Base64")) << text;
        }
    }
}

}  // namespace
}  // namespace vozelim
