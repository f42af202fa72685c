/*
 * Tests the pronunciation dictionary and the SpokenText pipeline that uses it.
 * PronunciationDictionary::parse reads lines of a word, a TAB and a pronunciation. It reports each
 * bad line as a DictionaryProblem and keeps the good ones, and apply then rewrites text one entry
 * at a time. SpokenText::radio runs the dictionary, when one is given, before the radio
 * normaliser, while a default SpokenText returns its input unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/pronunciation_dictionary.h"
#include "session/spoken_text.h"

namespace vozelim {
namespace {

PronunciationDictionary parsed(const std::string& content) {
    std::vector<DictionaryProblem> problems;
    PronunciationDictionary dictionary = PronunciationDictionary::parse(content, problems);
    // gtest builds the streamed message only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().reason;
    return dictionary;
}

TEST(PronunciationDictionaryTest, BadLinesAreNamedByNumberAndLeftOut) {
    // The first two lines (a comment and a blank line) and the last, well-formed line produce no
    // problem; each of the six lines between them does.
    const std::string content =
        "\xEF\xBB\xBF# comentário\r\n"  // 1
        "\r\n"                          // 2
        "sem tabulação\r\n"             // 3
        "a\tb\tc\n"                     // 4
        " \tvazia\n"                    // 5
        "palavra\t  \n"                 // 6
        "re:\tnada\n"                   // 7
        "re:(aberto\tnada\n"            // 8
        "boa\tótima\n";                 // 9
    std::vector<DictionaryProblem> problems;
    const auto dictionary = PronunciationDictionary::parse(content, problems);
    ASSERT_EQ(problems.size(), 6u);
    const struct {
        int line;
        const char* reason;
    } expected[] = {{3, "linha sem TAB entre a palavra e a pronúncia"},
                    {4, "mais de um TAB na linha"},
                    {5, "palavra vazia"},
                    {6, "pronúncia vazia"},
                    {7, "expressão regular vazia"},
                    {8, "expressão regular inválida (posição 8)"}};
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line);
        // rfind at position 0 checks that the reason starts with the expected text, so extra
        // detail after it is allowed.
        EXPECT_EQ(problems[i].reason.rfind(expected[i].reason, 0), 0u) << problems[i].reason;
    }
    // The well-formed line is kept even though bad lines come before it.
    EXPECT_EQ(dictionary.apply("boa sorte"), "ótima sorte");
}

TEST(PronunciationDictionaryTest, WordsMatchWholeInAnyCase) {
    const auto dictionary = parsed(
        "estação\testassão\n"
        "São Paulo\tSampa\n"
        "km/h\tpor hora\n"
        "LABRE\tLabre\n");
    // Matching ignores case, including accented capitals, but the replacement keeps the
    // dictionary's own case. Underscores and digits count as part of a word, while brackets,
    // spaces and punctuation end one.
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"ESTAÇÃO, Estação e estação.", "estassão, estassão e estassão."},
        {"estações e subestação", "estações e subestação"},  // never inside a word
        {"de são paulo a SÃO PAULO", "de Sampa a Sampa"},
        {"90 km/h", "90 por hora"},
        {"LABRE_SP e LABRE2 ficam", "LABRE_SP e LABRE2 ficam"},
        {"a (labre)!", "a (Labre)!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dictionary.apply(c.typed), c.said) << c.typed;
}

TEST(PronunciationDictionaryTest, ExpressionsTakeGroupsAndApplyInTheFileOrder) {
    const auto dictionary = parsed(
        "re:\\bRep\\.\\s*(\\d+)\tRepetidora \\1\n"
        "re:(?i)\\bqsl\\b\tconfirmado\n"
        "Repetidora\tRepetidora da serra\n");
    // Entries run in file order, so the third rewrites what the first produced: Rep. 2 becomes
    // Repetidora 2 and then Repetidora da serra 2.
    EXPECT_EQ(dictionary.apply("Rep. 2 QSL"), "Repetidora da serra 2 confirmado");
}

TEST(PronunciationDictionaryTest, ExpressionsThatBacktrackWithoutEndOrMatchNothingStillEnd) {
    // A pattern that backtracks heavily on 40 a's followed by a b must still return, leaving the
    // text as it was. A pattern that matches the empty string is replaced at every position:
    // before, between and after the letters.
    const std::string text = std::string(40, 'a') + "b";
    EXPECT_EQ(parsed("re:(a+)+$\tnunca\n").apply(text), text);
    EXPECT_EQ(parsed("re:x*\t-\n").apply("ab"), "-a-b-");
}

TEST(SpokenTextTest, RadioTextAppliesTheDictionaryBeforeTheNormaliser) {
    const auto dictionary = parsed(
        "QTH\tlocalização\n"
        "sede\tsede, PY2XYZ,\n");
    const std::string typed = "QTH da sede: 146.790 MHz";
    EXPECT_EQ(SpokenText()(typed), typed);
    EXPECT_FALSE(SpokenText().is_radio_text());
    // The dictionary inserts a callsign that the normaliser then spells out. If the normaliser ran
    // first, QTH would already be spelled out and the dictionary entry could no longer match it.
    EXPECT_EQ(SpokenText::radio(dictionary)(typed),
              "localização da sede, Papa Yankee dois X-ray Yankee Zulu,: cento e quarenta e "
              "seis vírgula sete nove zero megahertz");
    EXPECT_EQ(SpokenText::radio()(typed),
              "quê tê agá da sede: cento e quarenta e seis vírgula sete nove zero megahertz");
}

}  // namespace
}  // namespace vozelim
