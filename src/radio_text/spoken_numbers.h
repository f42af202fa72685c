#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vozelim::radio_text {

enum class Gender { Masculine, Feminine };

// The largest whole number said in words; longer numbers stay in figures.
inline constexpr std::uint64_t kLargestCardinal = 999'999'999'999ULL;

// A whole number in Brazilian Portuguese words: "cento e quarenta e seis", "dois mil e
// vinte e seis", "vinte e uma" (feminine). Up to kLargestCardinal.
std::string cardinal(std::uint64_t value, Gender gender = Gender::Masculine);

// The value of a run of ASCII digits, leading zeros allowed; nothing when it is empty, holds
// anything else or is above kLargestCardinal.
std::optional<std::uint64_t> digits_value(std::string_view digits);

// ASCII digits said one by one: "790" → "sete nove zero".
std::string digit_by_digit(std::string_view digits);

// A number with a decimal part said whole before the comma and digit by digit after it, so
// that no digit is lost: "145" and "6125" → "cento e quarenta e cinco vírgula seis um dois
// cinco". Nothing when the whole part is not a number cardinal() says.
std::optional<std::string> decimal_in_words(std::string_view whole_digits,
                                            std::string_view decimal_digits);

}  // namespace vozelim::radio_text
