/*
 * Checks the Portuguese number wording. cardinal spells a whole number in a chosen gender.
 * digits_value reads a digit string only when it is all digits and no more than kLargestCardinal.
 * decimal_in_words says the whole part as a cardinal and each fractional digit on its own. The
 * cases fix where "e" joins groups and which inputs give no result.
 */
#include <gtest/gtest.h>

#include "radio_text/spoken_numbers.h"

namespace vozelim::radio_text {
namespace {

// Gender changes um/uma, dois/duas and the hundreds (duzentas). After mil an "e" appears when the
// rest is below a hundred or a round hundred (1001, 1100, 1500), but not for 1296, which is "mil
// duzentos e noventa e seis". A bare 100 is "cem", while 101 is "cento e um".
TEST(SpokenNumbersTest, CardinalsJoinTheirGroupsAsPortugueseDoes) {
    const struct {
        std::uint64_t value;
        Gender gender;
        const char* said;
    } cases[] = {
        {0, Gender::Masculine, "zero"},
        {1, Gender::Feminine, "uma"},
        {2, Gender::Feminine, "duas"},
        {14, Gender::Masculine, "quatorze"},
        {16, Gender::Masculine, "dezesseis"},
        {21, Gender::Feminine, "vinte e uma"},
        {100, Gender::Masculine, "cem"},
        {101, Gender::Masculine, "cento e um"},
        {146, Gender::Masculine, "cento e quarenta e seis"},
        {200, Gender::Feminine, "duzentas"},
        {999, Gender::Masculine, "novecentos e noventa e nove"},
        {1000, Gender::Masculine, "mil"},
        {1001, Gender::Masculine, "mil e um"},
        {1100, Gender::Masculine, "mil e cem"},
        {1296, Gender::Masculine, "mil duzentos e noventa e seis"},
        {1500, Gender::Masculine, "mil e quinhentos"},
        {2026, Gender::Masculine, "dois mil e vinte e seis"},
        {2000, Gender::Feminine, "duas mil"},
        {21000, Gender::Masculine, "vinte e um mil"},
        {100000, Gender::Masculine, "cem mil"},
        {1000000, Gender::Masculine, "um milhão"},
        {1500000, Gender::Masculine, "um milhão e quinhentos mil"},
        {2300450, Gender::Masculine, "dois milhões trezentos mil quatrocentos e cinquenta"},
        {1000000001, Gender::Masculine, "um bilhão e um"},
        {kLargestCardinal, Gender::Masculine,
         "novecentos e noventa e nove bilhões novecentos e noventa e nove milhões novecentos e "
         "noventa e nove mil novecentos e noventa e nove"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardinal(c.value, c.gender), c.said) << c.value;
}

// Leading zeros are accepted. Twelve nines is the largest value read, so thirteen digits, a
// non-digit or the empty string all give no value.
TEST(SpokenNumbersTest, DigitsValueRefusesWhatIsNoNumberOrTooLong) {
    EXPECT_EQ(digits_value("0146"), 146u);
    EXPECT_EQ(digits_value("999999999999"), kLargestCardinal);
    EXPECT_FALSE(digits_value("1000000000000"));
    EXPECT_FALSE(digits_value("99999999999999999999999"));  // would overflow
    EXPECT_FALSE(digits_value(""));
    EXPECT_FALSE(digits_value("1a"));
}

// Fraction digits keep their leading and trailing zeros. An empty fraction gives the bare
// cardinal, and a whole part past kLargestCardinal gives no result.
TEST(SpokenNumbersTest, DecimalsKeepEveryDigit) {
    EXPECT_EQ(decimal_in_words("145", "6125"),
              "cento e quarenta e cinco vírgula seis um dois cinco");
    EXPECT_EQ(decimal_in_words("7", "050"), "sete vírgula zero cinco zero");
    EXPECT_EQ(decimal_in_words("12", ""), "doze");
    EXPECT_FALSE(decimal_in_words("1000000000000", "5"));
}

}  // namespace
}  // namespace vozelim::radio_text
