#include "engines/google/google_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace vozelim::google {
namespace {

// An error answer is told by the message of its JSON; a text it cannot read that way is kept
// whole, so that nothing the service said is lost.
TEST(GoogleFailureSummary, TellsAnErrorAnswerByItsMessage) {
    const struct Case {
        const char* text;
        const char* summary;
    } cases[] = {
        {"HTTP 500 Internal Server Error - {\n  \"error\": {\n    \"code\": 500,\n    "
         "\"message\": \"Internal error.\"\n  }\n}\n",
         "HTTP 500 Internal Server Error: Internal error."},
        // Line breaks in the message are left for the caller to fold.
        {"HTTP 400 Bad Request - {\"error\": {\"message\": \"a\\nb - c\"}}",
         "HTTP 400 Bad Request: a\nb - c"},
        {"HTTP 429 Too Many Requests - {}", "HTTP 429 Too Many Requests - {}"},
        {"HTTP 400 Bad Request - {\"error\": {\"message\": 7}}",
         "HTTP 400 Bad Request - {\"error\": {\"message\": 7}}"},
        // A body cut short is no JSON.
        {"HTTP 403 Forbidden - {\"error\": {\"message\": \"API key not val",
         "HTTP 403 Forbidden - {\"error\": {\"message\": \"API key not val"},
        {"HTTP 502 Bad Gateway - <html>\n  <b>down</b>\r\n</html>\n",
         "HTTP 502 Bad Gateway - <html>\n  <b>down</b>\r\n</html>\n"},
        {"HTTP 404 Not Found", "HTTP 404 Not Found"},
        // Only the worker's refusal of an answer has a body to read.
        {"Falha de rede: a - {\"error\": {\"message\": \"m\"}}",
         "Falha de rede: a - {\"error\": {\"message\": \"m\"}}"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(google_failure_summary(c.text), c.summary) << c.text;
}

}  // namespace
}  // namespace vozelim::google
