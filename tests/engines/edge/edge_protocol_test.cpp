/*
 * Tests the pure helpers of the edge protocol code with fixed inputs and exact outputs, so no
 * network is needed. The helpers covered are the time-based token, the date formats, random ids,
 * long voice names, and text escaping and chunking. The speech.config and SSML messages are
 * checked too, along with the parsing of text frames, binary audio frames and handshake heads.
 * Faults in audio frames come back as ProtocolError, matched by a fragment of its message.
 */
#include <gmock/gmock.h>

#include <limits>
#include <string>

#include "common/text.h"
#include "engines/edge/edge_protocol.h"
#include "support/full_match.h"

namespace vozelim::edge {
namespace {

using ::testing::HasSubstr;

constexpr const char* kToken = "6A5AA1D4EAFF4E9FB37E23D68491D6F4";

TEST(EdgeToken, MatchesThePublishedVectors) {
    struct Case {
        long long unix_seconds;
        const char* token;  // a prefix for the vector published only in part
    };
    const Case cases[] = {
        {1791888000,
         "492D7694A183A45E-56E821F95D4579C5B7C7E33DC7303FF379EC36D510213555BBBB9EB17EF15876"},
        {1791888299,
         "492D7694A183A45E-56E821F95D4579C5B7C7E33DC7303FF379EC36D510213555BBBB9EB17EF15876"},
        {1791888300, "6D26B5F5B70269AD-280E82E1BBE24E4E8866E3502EB6277B9436F61ABDC1C224"},
        {1700000000,
         "2CD23A2CA0B2595A-F3C846C370E05F9CC83ACC5F995C5F5D87A4D0F14CE8936A0F902E64099E38A2"},
        {0, "52BC7A17B50DFEC9-28C4394775C8751CD2F6859C030C06DB1489ACAB3B3A7651831FC26895177ED6"},
        {299, "52BC7A17B50DFEC9-28C4394775C8751CD2F6859C030C06DB1489ACAB3B3A7651831FC26895177ED6"},
        {300, "F7535A20A262E331-28675BF85C7106BBF20035A78FCB0B6890813EAD5C3B983EF3424931B720BABB"},
    };
    // 1791888000 and 1791888299 share a token while 1791888300 gets another, and 0 and 299 share
    // one while 300 does not, so a token holds for each 300-second window. The length is always
    // checked as 81, but only the given prefix is compared.
    for (const Case& c : cases) {
        const std::string token = sec_ms_gec(c.unix_seconds, kToken);
        EXPECT_EQ(token.size(), 81u) << c.unix_seconds;
        EXPECT_EQ(token.substr(0, std::string(c.token).size()), c.token) << c.unix_seconds;
    }
}

TEST(EdgeDates, JavaScriptTextAndHttpDates) {
    EXPECT_EQ(javascript_date(1791888000),
              "Tue Oct 13 2026 10:40:00 GMT+0000 (Coordinated Universal Time)");
    EXPECT_EQ(javascript_date(0), "Thu Jan 01 1970 00:00:00 GMT+0000 (Coordinated Universal Time)");
    // A clock set before 1970 still counts whole days back from it.
    EXPECT_EQ(javascript_date(-1),
              "Wed Dec 31 1969 23:59:59 GMT+0000 (Coordinated Universal Time)");
    // 951868799 is the last second of a leap day in a century year divisible by 400, so the day
    // count must apply the 400-year rule.
    EXPECT_EQ(javascript_date(951868799),
              "Tue Feb 29 2000 23:59:59 GMT+0000 (Coordinated Universal Time)");

    // Parsing accepts surrounding spaces, a missing weekday, a lowercase month and UTC in place of
    // GMT; 0 is the earliest result and year 9999 the latest.
    EXPECT_EQ(parse_http_date("Tue, 13 Oct 2026 10:40:00 GMT"), 1791888000);
    EXPECT_EQ(parse_http_date("  Tue, 29 Feb 2000 23:59:59 GMT "), 951868799);
    EXPECT_EQ(parse_http_date("13 oct 2026 10:40:00 UTC"), 1791888000);
    EXPECT_EQ(parse_http_date("Thu, 29 Feb 2024 00:00:00 GMT"), 1709164800);
    EXPECT_EQ(parse_http_date("Fri, 31 Dec 9999 23:59:59 GMT"), 253402300799);
    EXPECT_EQ(parse_http_date("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
    // Second 60 is accepted and lands on 1341100800, the first second of the next day.
    EXPECT_EQ(parse_http_date("Sat, 30 Jun 2012 23:59:60 GMT"), 1341100800);  // leap second
    // Offsets in place of a zone, out-of-range fields, text after the zone, missing seconds and
    // fields with more digits than their form allows must all be refused.
    for (const char* bad :
         {"", "yesterday", "Tue, 13 Foo 2026 10:40:00 GMT", "Tue, 13 Oct 2026 10:40:00 +0300",
          "Tue, 13 Oct 2026 25:40:00 GMT",
          // days that no calendar has
          "Fri, 31 Apr 2026 10:40:00 GMT", "Thu, 31 Sep 2026 10:40:00 GMT",
          "Sun, 29 Feb 2026 10:40:00 GMT", "Mon, 29 Feb 1900 10:40:00 GMT",
          "Tue, 30 Feb 2000 10:40:00 GMT", "Tue, 00 Oct 2026 10:40:00 GMT",
          // years no server sends, digits that would overflow
          "Tue, 13 Oct 31000 10:40:00 GMT", "Tue, 13 Oct 1969 10:40:00 GMT",
          "Tue, 13 Oct 99999999999999999999 10:40:00 GMT", "Tue, 99999999999 Oct 2026 10:40:00 GMT",
          "Tue, 13 Oct 2026 10:40:00000000000000000000 GMT", "Tue, 13 Oct 2026 -1:40:00 GMT",
          "Tue, 13 Oct 2026 10:40:00 GMT junk", "Tue, 13 Oct 2026 10:40 GMT",
          // one piece missing, every other there
          "Tue, Oct 2026 10:40:00 GMT", "Tue, 13 Oct 2026 :40:00 GMT",
          "Tue, 13 Oct 2026 10::00 GMT", "Tue, 13 Oct 2026 10:40: GMT",
          "Tue, 13 Oct 2026 1040:00 GMT", "Tue, 13 Oct 2026 10:4000 GMT",
          // a digit too many, though the value would do
          "Tue, 13 Oct 2026 010:40:00 GMT", "Tue, 13 Oct 2026 10:040:00 GMT",
          "Tue, 13 Oct 2026 10:40:000 GMT", "Tue, 013 Oct 2026 10:40:00 GMT"})
        EXPECT_EQ(parse_http_date(bad), std::nullopt) << bad;
    // Every month ends on its own day.
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // 2026 is not a leap year, so February ends on 28; each month's last day must parse and the
    // day after it must not.
    const int last_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; ++m) {
        for (const int day : {last_days[m], last_days[m] + 1}) {
            const std::string date = std::to_string(day) + " " + months[m] + " 2026 12:00:00 GMT";
            EXPECT_EQ(parse_http_date(date).has_value(), day == last_days[m]) << date;
        }
    }
}

// Times before the Windows epoch, 11644473600 seconds before the Unix one, give the epoch's own
// token. The largest long long matches a value far below it, so the time is held at both ends of
// the tick count, and the length stays 81 at the top.
TEST(EdgeToken, TimesOutsideTheTickCountAreHeldAtItsEnds) {
    constexpr long long windows_epoch = -11644473600LL;
    constexpr long long max = std::numeric_limits<long long>::max();
    constexpr long long min = std::numeric_limits<long long>::min();
    EXPECT_EQ(sec_ms_gec(windows_epoch - 1000, kToken), sec_ms_gec(windows_epoch, kToken));
    EXPECT_EQ(sec_ms_gec(min, kToken), sec_ms_gec(windows_epoch, kToken));
    EXPECT_EQ(sec_ms_gec(max, kToken), sec_ms_gec(max - 11644473600LL - 1000, kToken));
    EXPECT_EQ(sec_ms_gec(max, kToken).size(), 81u);
}

// random_id gives 32 lowercase hex digits and differs between two calls; random_muid gives 32
// uppercase hex digits.
TEST(EdgeIds, RandomIdsHaveTheirForms) {
    const std::string id = random_id();
    EXPECT_THAT(id, test::FullyMatches("[0-9a-f]{32}"));
    EXPECT_NE(id, random_id());
    EXPECT_THAT(random_muid(), test::FullyMatches("[0-9A-F]{32}"));
}

TEST(EdgeVoiceName, LongFormFromTheShortName) {
    const std::pair<const char*, const char*> cases[] = {
        {"pt-BR-FranciscaNeural",
         "Microsoft Server Speech Text to Speech Voice (pt-BR, FranciscaNeural)"},
        {"zh-CN-liaoning-XiaobeiNeural",
         "Microsoft Server Speech Text to Speech Voice (zh-CN-liaoning, XiaobeiNeural)"},
        {"Francisca", "Francisca"},
        {"pt-Francisca", "pt-Francisca"},
        {"pt-BR-", "pt-BR-"},
        {"pt-BR-X", "Microsoft Server Speech Text to Speech Voice (pt-BR, X)"},
        // Two dashes side by side are still two: the name follows the last.
        {"pt--X", "Microsoft Server Speech Text to Speech Voice (pt-, X)"},
    };
    // The part after the last dash is the voice and the part before it the locale, which must
    // itself hold a dash. With a single dash, or nothing after the last one, the name comes back
    // unchanged.
    for (const auto& [short_name, long_name] : cases)
        EXPECT_EQ(long_voice_name(short_name), long_name);
}

// Control bytes other than tab, newline and carriage return become spaces, NUL included, which is
// why these inputs are built with explicit lengths.
TEST(EdgeText, ControlCharactersAndMarkupAreNeutralised) {
    EXPECT_EQ(prepare_text(std::string("a\x01"
                                       "b\x0b"
                                       "c\x0c"
                                       "d\x1f"
                                       "e\tf\ng\rh",
                                       15)),
              "a b c d e\tf\ng\rh");
    EXPECT_EQ(prepare_text(std::string("x\0y", 3)), "x y");
    // All five XML special characters are escaped, and invalid UTF-8 becomes U+FFFD.
    EXPECT_EQ(prepare_text("<b a=\"1\">Tom & 'Jerry'</b>"),
              "&lt;b a=&quot;1&quot;&gt;Tom &amp; &apos;Jerry&apos;&lt;/b&gt;");
    EXPECT_EQ(prepare_text("ok \xff"), "ok \xEF\xBF\xBD");
}

TEST(EdgeText, SplitsAtNewlinesSpacesAndCharacterBoundaries) {
    struct Case {
        const char* text;
        std::vector<std::string> chunks;
    };
    // Limit 16 bytes throughout.
    const Case cases[] = {
        {"short text", {"short text"}},
        {"  \n  ", {}},
        {"first line\nsecond line here", {"first line", "second line here"}},
        {"one two three four five", {"one two three", "four five"}},
        {"a\nbbbbbb cccccc dd", {"a", "bbbbbb cccccc dd"}},  // newline first, then fits
        {"abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnop", "qrstuvwxyz"}},
        // "ã" is two bytes: never split inside it.
        {"aaaaaaaaaaaaaaa\xC3\xA3"
         "bbb",
         {"aaaaaaaaaaaaaaa",
          "\xC3\xA3"
          "bbb"}},
        // An entity straddling the limit moves to the next chunk whole.
        {"aaaaaaaaaaaaa&amp;bbb", {"aaaaaaaaaaaaa", "&amp;bbb"}},
        {"aaaaaaaaaaa&amp;bbb", {"aaaaaaaaaaa&amp;", "bbb"}},
        {"aaaaaaaaaaaaaaaa bbb", {"aaaaaaaaaaaaaaaa", "bbb"}},  // space right after the limit
        // An "&" that opens no entity within the limit is cut like any other text.
        {"&aaaaaaaaaaaaaaaaaaaa", {"&aaaaaaaaaaaaaaa", "aaaaa"}},
        {"&&&&&&&&&&&&&&&&&&&&&", {"&&&&&&&&&&&&&&&", "&&&&&&"}},
    };
    // A cut prefers a newline, then the last space within 16 bytes, then a character boundary, and
    // the separator it falls on is dropped. For example, "one two three four five" (23 bytes) cuts
    // at the space after "three". With 13 a's, "&amp;" would end at byte 18, so it opens the next
    // chunk; with 11 a's it ends at exactly 16 and stays.
    for (const Case& c : cases)
        EXPECT_EQ(service_chunks(c.text, 16), c.chunks) << c.text;
}

TEST(EdgeText, LongTextChunksStayWithinTheLimitAndKeepEverything) {
    // Over 20000 bytes of words, escapable characters and newlines come first, then 9000 bytes
    // with no separator around a three-byte euro sign, so both word cuts and hard cuts are
    // exercised.
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text +=
            (i % 7 == 0 ? "ação & <coração> " : "palavra") + std::string(i % 13 == 0 ? "\n" : "");
    text += std::string(5000, 'x') + "\xE2\x82\xAC" + std::string(4000, 'y');  // no separator
    const std::string escaped = prepare_text(text);
    const std::vector<std::string> chunks = service_chunks(escaped);
    ASSERT_GT(chunks.size(), 5u);
    std::string joined;
    for (const std::string& chunk : chunks) {
        EXPECT_LE(chunk.size(), kMaxChunkBytes);
        EXPECT_EQ(utf8_replace_invalid(chunk), chunk);
        // A ";" after a chunk's last "&" shows that no entity was cut through.
        const auto amp = chunk.rfind('&');
        if (amp != std::string::npos) {
            EXPECT_NE(chunk.find(';', amp), std::string::npos);
        }
        joined += chunk;
    }
    // Spaces and newlines are removed before comparing because cuts drop the separator they fall
    // on; everything else must come back in order.
    auto without_space = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }),
                s.end());
        return s;
    };
    EXPECT_EQ(without_space(joined), without_space(escaped));
}

// The message is three CRLF-ended headers, a blank line and a JSON body that names the output
// format, with sentence boundaries on and word boundaries off.
TEST(EdgeMessages, SpeechConfigAndSsml) {
    EXPECT_EQ(
        speech_config_message("Tue Oct 13 2026 10:40:00 GMT+0000 (Coordinated Universal Time)",
                              "audio-24khz-48kbitrate-mono-mp3"),
        "X-Timestamp:Tue Oct 13 2026 10:40:00 GMT+0000 (Coordinated Universal Time)\r\n"
        "Content-Type:application/json; charset=utf-8\r\nPath:speech.config\r\n\r\n"
        "{\"context\":{\"synthesis\":{\"audio\":{\"metadataoptions\":{"
        "\"sentenceBoundaryEnabled\":\"true\",\"wordBoundaryEnabled\":\"false\"},"
        "\"outputFormat\":\"audio-24khz-48kbitrate-mono-mp3\"}}}}\r\n");
    // The arguments are request id, timestamp, voice, rate, volume and text. The timestamp gets a
    // Z appended, and the voice, rate and volume are escaped inside quoted attributes. The text
    // goes in unchanged, so it must arrive already escaped, and pitch is fixed at +0Hz.
    EXPECT_EQ(
        ssml_message("0123", "DATE", "Voice (pt-BR, X'Neural)", "+5%'/>", "-1%<", "a &amp; b"),
        "X-RequestId:0123\r\nContent-Type:application/ssml+xml\r\nX-Timestamp:DATEZ\r\n"
        "Path:ssml\r\n\r\n"
        "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'>"
        "<voice name='Voice (pt-BR, X&apos;Neural)'><prosody pitch='+0Hz' "
        "rate='+5%&apos;/&gt;' volume='-1%&lt;'>a &amp; b</prosody></voice></speak>");
}

// Header names are stored lowercased and values lose the space after the colon. The body is what
// follows the blank line, and text with no headers gives an empty path.
TEST(EdgeFrames, TextFrames) {
    const TextFrame frame = parse_text_frame(
        "X-RequestId:abc\r\nContent-Type: application/json\r\nPath:turn.end\r\n\r\n{\"a\":1}");
    EXPECT_EQ(frame.path(), "turn.end");
    EXPECT_EQ(frame.headers.at("x-requestid"), "abc");
    EXPECT_EQ(frame.headers.at("content-type"), "application/json");
    EXPECT_EQ(frame.body, "{\"a\":1}");
    EXPECT_EQ(parse_text_frame("garbage").path(), "");
}

// The frame starts with a two-byte big-endian header length, then the headers and the data;
// declared lets that length disagree with the headers to make broken frames.
std::string binary_frame(const std::string& headers, const std::string& data,
                         std::size_t declared) {
    std::string frame;
    frame += static_cast<char>(declared >> 8);
    frame += static_cast<char>(declared & 0xFF);
    return frame + headers + data;
}

std::string binary_frame(const std::string& headers, const std::string& data) {
    return binary_frame(headers, data, headers.size());
}

// A frame's audio is whatever follows its headers. A frame with Path audio, no Content-Type and no
// data is accepted as the closing one.
TEST(EdgeFrames, AudioFramesAreCheckedBeforeUse) {
    const std::string audio_headers =
        "X-RequestId:abc\r\nContent-Type:audio/mpeg\r\nPath:audio\r\n";
    EXPECT_EQ(parse_audio_frame(binary_frame(audio_headers, "MP3DATA")), "MP3DATA");
    // The closing frame: no type, no data.
    EXPECT_EQ(parse_audio_frame(binary_frame("X-RequestId:abc\r\nPath:audio\r\n", "")), "");

    struct Bad {
        std::string frame;
        const char* error;
    };
    // The faults are fewer than two bytes, a declared header length past the end, a path other
    // than audio or none at all, and data without a Content-Type.
    const Bad cases[] = {
        {"", "sem cabeçalho"},
        {"\x01", "sem cabeçalho"},
        {binary_frame(audio_headers, "MP3", audio_headers.size() + 4), "maior que o quadro"},
        {binary_frame(audio_headers, "", 0xFFFF), "maior que o quadro"},
        {binary_frame("Content-Type:audio/mpeg\r\nPath:turn.end\r\n", "x"), "inesperado"},
        {binary_frame("Content-Type:audio/mpeg\r\n", "x"), "inesperado"},
        {binary_frame("Path:audio\r\n", "x"), "sem Content-Type"},
    };
    for (const Bad& c : cases) {
        try {
            parse_audio_frame(c.frame);
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const ProtocolError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }
}

TEST(EdgeHandshake, HeadsOfRefusals) {
    struct Case {
        std::string bytes;
        int status;
        std::string reason;
        std::string date;
        bool complete;
    };
    // complete turns true at the blank line ending the head, and also as soon as the first line is
    // a status line that cannot be used. A status must be three digits from 100 to 599. The date
    // comes only from a header named exactly Date, case-insensitive, with its value trimmed.
    const Case cases[] = {
        {"HTTP/1.1 403 Forbidden\r\nServer: x\r\ndate:  Tue, 13 Oct 2026 10:40:00 GMT \r\n\r\nbody",
         403, "Forbidden", "Tue, 13 Oct 2026 10:40:00 GMT", true},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n", 101, "Switching Protocols",
         "", false},
        {"HTTP/1.1 403\r\n\r\n", 403, "", "", true},
        {"HTTP/1.1 403 Forbidden", 0, "", "", false},  // no complete line yet
        {"SSH-2.0-OpenSSH\r\n\r\n", 0, "", "", true},
        {"HTTP/1.1 4030 Forbidden\r\n", 0, "", "", true},
        {"HTTP/1.1 -03 Forbidden\r\n", 0, "", "", true},
        {"HTTP/1.1 011 Switching Protocols\r\n", 0, "", "", true},
        {"HTTP/1.1 600 Nothing\r\n", 0, "", "", true},
        {"", 0, "", "", false},
        {"HTTP/1.1 403 Forbidden\r\n:Date: x\r\nDate-ish: y\r\n\r\n", 403, "Forbidden", "", true},
    };
    for (const Case& c : cases) {
        const HandshakeHead head = parse_handshake_head(c.bytes);
        EXPECT_EQ(head.status, c.status) << c.bytes;
        EXPECT_EQ(head.reason, c.reason) << c.bytes;
        EXPECT_EQ(head.date, c.date) << c.bytes;
        EXPECT_EQ(head.complete, c.complete) << c.bytes;
    }
}

}  // namespace
}  // namespace vozelim::edge
