/*
 * Maps ASCII capitals to spoken Portuguese forms through two 26-entry tables indexed by distance
 * from 'A', and uses a binary search over a sorted list to decide whether a capitalised word is
 * said letter by letter. in_letter_names joins each character's name with spaces and hands digits
 * to digit_by_digit. A compile-time check keeps the list in the order the search needs.
 */
#include "radio_text/spoken_forms.h"

#include <algorithm>
#include <array>

#include "radio_text/spoken_numbers.h"

namespace vozelim::radio_text {
namespace {

// Indexed by capital - 'A', so entry 0 is for 'A' and entry 25 for 'Z'; the order must follow the
// alphabet.
constexpr std::array<std::string_view, 26> kPhoneticAlphabet = {
    "Alfa",    "Bravo", "Charlie", "Delta",  "Echo",     "Foxtrot", "Golf",   "Hotel",  "India",
    "Juliett", "Kilo",  "Lima",    "Mike",   "November", "Oscar",   "Papa",   "Quebec", "Romeo",
    "Sierra",  "Tango", "Uniform", "Victor", "Whiskey",  "X-ray",   "Yankee", "Zulu"};

constexpr std::array<std::string_view, 26> kLetterNames = {
    "a",   "bê", "cê", "dê",  "é",    "efe",  "gê", "agá", "i",  "jota",   "cá",  "ele",     "eme",
    "ene", "ó",  "pê", "quê", "erre", "esse", "tê", "u",   "vê", "dáblio", "xis", "ípsilon", "zê"};

// Sorted, for the binary search.
constexpr std::array<std::string_view, 42> kSpelledAbbreviations = {
    "APRS", "C4FM", "CQ",  "CTCSS", "CW",  "DCS", "DMR", "DTMF", "DV",  "DX",  "FM",
    "HF",   "LSB",  "PTT", "QAP",   "QRA", "QRG", "QRM", "QRN",  "QRO", "QRP", "QRT",
    "QRV",  "QRX",  "QRZ", "QSB",   "QSL", "QSO", "QSP", "QSY",  "QTC", "QTH", "QTR",
    "ROE",  "RX",   "SSB", "TX",    "UHF", "USB", "UTC", "VHF",  "YSF"};

// Requires strictly ascending order, so a duplicate entry also fails the check.
constexpr bool sorted(const std::array<std::string_view, 42>& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!(words[i - 1] < words[i]))
            return false;
    }
    return true;
}
static_assert(sorted(kSpelledAbbreviations), "kSpelledAbbreviations must stay sorted");

}  // namespace

std::string_view phonetic_word(char capital) {
    return kPhoneticAlphabet[static_cast<unsigned>(capital - 'A')];
}

std::string_view letter_name(char capital) {
    return kLetterNames[static_cast<unsigned>(capital - 'A')];
}

std::string in_letter_names(std::string_view capitals) {
    std::string out;
    for (const char c : capitals) {
        if (!out.empty())
            out += ' ';
        // A digit goes through digit_by_digit one character at a time, so "C4FM" yields "cê",
        // "quatro", "efe" and "eme", joined by single spaces.
        out += c >= '0' && c <= '9' ? digit_by_digit(std::string_view(&c, 1)) : letter_name(c);
    }
    return out;
}

bool is_spelled_abbreviation(std::string_view capitals) {
    return std::binary_search(kSpelledAbbreviations.begin(), kSpelledAbbreviations.end(), capitals);
}

}  // namespace vozelim::radio_text
