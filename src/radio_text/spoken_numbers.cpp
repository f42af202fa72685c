/*
 * Spells whole numbers in Brazilian Portuguese words, and reads numbers with a decimal part by
 * joining that spelling to a digit-by-digit reading. cardinal splits a value into billions,
 * millions, thousands and a remainder below a thousand. below_thousand spells each group with
 * unit_word and the three word tables, and cardinal then joins the groups with the rule for "e".
 * digits_value parses and bounds the figures first, so decimal_in_words only spells whole parts
 * that cardinal can say.
 */
#include "radio_text/spoken_numbers.h"

#include <array>
#include <vector>

namespace vozelim::radio_text {
namespace {

// Indexed directly by values 0 to 19; digit_by_digit also indexes it by a single digit.
constexpr std::array<std::string_view, 20> kBelowTwenty = {
    "zero",     "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
    "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
    "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// Indexed by the tens digit; entries 0 and 1 stay empty because values below twenty come from
// kBelowTwenty.
constexpr std::array<std::string_view, 10> kTens = {"",         "",          "vinte",    "trinta",
                                                    "quarenta", "cinquenta", "sessenta", "setenta",
                                                    "oitenta",  "noventa"};
constexpr std::array<std::string_view, 10> kHundreds = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// Only 1 and 2 change with gender: feminine 1 is "uma" and feminine 2 is "duas". Any other value
// below twenty reads straight from the table.
std::string unit_word(unsigned value, Gender gender) {
    if (gender == Gender::Feminine && value == 1)
        return "uma";
    if (gender == Gender::Feminine && value == 2)
        return "duas";
    return std::string(kBelowTwenty[value]);
}

// 1 to 999.
std::string below_thousand(unsigned value, Gender gender) {
    // Exactly 100 is "cem"; 101 to 199 use "cento", as in "cento e um".
    if (value == 100)
        return "cem";
    std::vector<std::string> parts;
    if (value >= 100) {
        std::string hundreds(kHundreds[value / 100]);
        // Swaps the final "os" for "as" only from duzentos upward; "cento" keeps its form, so
        // feminine 101 is "cento e uma".
        if (gender == Gender::Feminine && value >= 200)
            hundreds.replace(hundreds.size() - 2, 2, "as");  // duzentas, trezentas...
        parts.push_back(hundreds);
    }
    // Example 146: the hundreds give "cento", and the rest, 46, gives "quarenta" and "seis". Every
    // part is joined with " e ", which gives "cento e quarenta e seis".
    const unsigned rest = value % 100;
    if (rest >= 20) {
        parts.emplace_back(kTens[rest / 10]);
        if (rest % 10 != 0)
            parts.push_back(unit_word(rest % 10, gender));
    } else if (rest > 0) {
        parts.push_back(unit_word(rest, gender));
    }
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : " e ") + part;
    return out;
}

}  // namespace

std::string cardinal(std::uint64_t value, Gender gender) {
    if (value == 0)
        return "zero";
    struct Scale {
        std::uint64_t size;
        const char* one;
        const char* many;
    };
    // A group counts things of its own gender only below a thousand: "duzentos mil" holds
    // whichever thousands.
    static constexpr Scale kScales[] = {{1'000'000'000ULL, "um bilhão", "bilhões"},
                                        {1'000'000ULL, "um milhão", "milhões"},
                                        {1'000ULL, "mil", "mil"}};
    std::vector<std::pair<unsigned, std::string>> groups;  // value of the group, its words
    std::uint64_t rest = value;
    for (const Scale& scale : kScales) {
        const auto count = static_cast<unsigned>(rest / scale.size);
        rest %= scale.size;
        if (count == 0)
            continue;
        // Billions and millions are counted in the masculine, and only the thousands group takes
        // the caller's gender, so feminine 2,000 reads "duas mil".
        const Gender counted = scale.size == 1'000 ? gender : Gender::Masculine;
        // A count of one uses the fixed form: "um bilhão", "um milhão", or a bare "mil" for 1,000
        // to 1,999.
        groups.emplace_back(count, count == 1 ? std::string(scale.one)
                                              : below_thousand(count, counted) + " " + scale.many);
    }
    if (rest > 0)
        groups.emplace_back(static_cast<unsigned>(rest),
                            below_thousand(static_cast<unsigned>(rest), gender));
    // The last group is joined with "e" when it is below a hundred or a round hundred
    // ("mil e quinhentos", "dois mil e vinte"), otherwise with a plain space ("mil duzentos
    // e noventa e seis").
    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            const unsigned last = groups[i].first;
            // The test looks only at the final group. Example 5,000,100: the groups are "cinco
            // milhões" and 100, spelled "cem". 100 is a round hundred, so the result is "cinco
            // milhões e cem".
            const bool joined = i + 1 == groups.size() && (last < 100 || last % 100 == 0);
            out += joined ? " e " : " ";
        }
        out += groups[i].second;
    }
    return out;
}

std::optional<std::uint64_t> digits_value(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit stops the parse long before the uint64 limit could be reached.
        // Leading zeros add nothing, so "0145" gives 145.
        if (value > kLargestCardinal)
            return std::nullopt;
    }
    return value;
}

std::string digit_by_digit(std::string_view digits) {
    std::string out;
    for (const char c : digits) {
        if (!out.empty())
            out += ' ';
        // Each character indexes the table by its distance from '0', so the input must hold only
        // ASCII digits.
        out += kBelowTwenty[static_cast<unsigned>(c - '0')];
    }
    return out;
}

std::optional<std::string> decimal_in_words(std::string_view whole_digits,
                                            std::string_view decimal_digits) {
    const auto whole = digits_value(whole_digits);
    if (!whole)
        return std::nullopt;
    // The decimal part skips digits_value, so it has no length bound and keeps its zeros: "7" and
    // "05" give "sete vírgula zero cinco".
    std::string out = cardinal(*whole);
    if (!decimal_digits.empty())
        out += " vírgula " + digit_by_digit(decimal_digits);
    return out;
}

}  // namespace vozelim::radio_text
