#pragma once

#include <string>
#include <string_view>

namespace vozelim::radio_text {

// The word of the phonetic alphabet Brazilian operators spell with (Alfa, Bravo, Charlie...),
// for an ASCII capital letter.
std::string_view phonetic_word(char capital);

// The Portuguese name of an ASCII capital letter, as a letter is said alone: "bê", "agá".
std::string_view letter_name(char capital);

// Capitals said letter by letter by their Portuguese names, digits as digits: "QTH" → "quê tê
// agá", "C4FM" → "cê quatro efe eme".
std::string in_letter_names(std::string_view capitals);

// Whether a word in capitals is one of the Q codes and radio abbreviations said letter by
// letter (QTH, QSL, DX, UTC, CTCSS, C4FM...).
bool is_spelled_abbreviation(std::string_view capitals);

}  // namespace vozelim::radio_text
