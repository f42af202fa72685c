#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/google/google_request.h"

namespace vozelim::google {
namespace {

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
    for (const auto& c : cases)
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// The comparison is exact, so the spacing, key order and the LINEAR16 encoding are all fixed. The
// 8000 argument becomes sampleRateHertz, and the emoji becomes its surrogate pair.
TEST(GoogleSynthesisBody, IsByteForByteTheServicesForm) {
    EXPECT_EQ(google_synthesis_body("Olá \"mundo\"\n😀", "pt-BR", "pt-BR-Wavenet-A", 8000),
              R"({"input": {"text": "Ol\u00e1 \"mundo\"\n\ud83d\ude00"}, )"
              R"("voice": {"languageCode": "pt-BR", "name": "pt-BR-Wavenet-A"}, )"
              R"("audioConfig": {"audioEncoding": "LINEAR16", "sampleRateHertz": 8000}})");
}

}  // namespace
}  // namespace vozelim::google
