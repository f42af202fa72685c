#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/text.h"
#include "radio_text/radio_text.h"
#include "radio_text/spoken_forms.h"
#include "radio_text/spoken_numbers.h"

namespace vozelim::radio_text {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_capital(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_capital_or_digit(char c) {
    return is_capital(c) || is_digit(c);
}

// Capitals in the phonetic alphabet and digits in Portuguese, as a callsign is spelled.
std::string spelled_phonetically(std::string_view capitals_and_digits) {
    std::string said;
    for (const char c : capitals_and_digits) {
        if (!said.empty())
            said += ' ';
        said += is_digit(c) ? digit_by_digit(std::string_view(&c, 1)) : phonetic_word(c);
    }
    return said;
}

// A country's or region's prefix beside a callsign: one or two capitals and a digit (PY4,
// W2, CE3), or the digit alone.
bool is_region_prefix(std::string_view part) {
    if (part.empty() || part.size() > 3 || !is_digit(part.back()))
        return false;
    for (std::size_t i = 0; i + 1 < part.size(); ++i) {
        if (!is_capital(part[i]))
            return false;
    }
    return true;
}

// Whether a character belongs to a word. Spaces, punctuation and signs of Latin-1 and of the
// general-punctuation, letter-like, arrow and mathematical blocks do not; letters of every
// script do, and so does anything not known, so that nothing is ever read out of the middle
// of a word.
bool is_word_code_point(char32_t cp) {
    if (cp < 0x80)
        return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
               cp == '_';
    if (cp <= 0xBF || cp == 0xD7 || cp == 0xF7)
        return false;
    if (cp >= 0x2000 && cp <= 0x2BFF)
        return false;
    return cp != 0x3000;
}

// A measured quantity's unit as typed after the number, and what it is said as.
struct Unit {
    std::string_view written;
    bool any_case;
    std::string_view one;   // after exactly 1
    std::string_view many;  // after any other number
    // Whether a dot followed by three digits groups thousands ("1.750 Hz", "7.050 kHz"). In
    // megahertz and gigahertz the dot is the decimal point of a frequency ("146.790 MHz").
    bool thousands_dot;
};

// Longer forms first where one begins another (km/h before km).
constexpr std::array<Unit, 15> kUnits = {{
    {"GHz", true, "gigahertz", "gigahertz", false},
    {"MHz", true, "megahertz", "megahertz", false},
    {"kHz", true, "quilohertz", "quilohertz", true},
    {"Hz", true, "hertz", "hertz", true},
    {"kW", true, "quilowatt", "quilowatts", true},
    {"W", true, "watt", "watts", true},
    {"km/h", true, "quilômetro por hora", "quilômetros por hora", true},
    {"km", true, "quilômetro", "quilômetros", true},
    {"cm", false, "centímetro", "centímetros", true},
    {"m", false, "metro", "metros", true},
    {"dB", true, "decibel", "decibéis", true},
    {"°C", false, "grau Celsius", "graus Celsius", true},
    {"ºC", false, "grau Celsius", "graus Celsius", true},
    {"℃", false, "grau Celsius", "graus Celsius", true},
    {"%", false, "por cento", "por cento", true},
}};

constexpr std::array<std::string_view, 12> kMonths = {
    "janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

// The words that make a bare number after them a CTCSS tone ("tom 88.5").
constexpr std::array<std::string_view, 3> kToneWords = {"tom", "subtom", "ctcss"};

bool same_letters_any_case(std::string_view typed, std::string_view form) {
    if (typed.size() != form.size())
        return false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char a = typed[i];
        const char b = form[i];
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A number as typed: runs of digits with the dots and commas between them.
struct TypedNumber {
    std::vector<std::string_view> groups;
    std::vector<char> separators;
    std::size_t end = 0;
};

// A number read for saying: its whole part's digits and the digits after its decimal comma.
struct ReadNumber {
    std::string whole;
    std::string decimals;
    bool has_decimals = false;
};

struct Match {
    std::size_t end;
    std::string said;
};

class Normalizer {
  public:
    explicit Normalizer(std::string_view text) : _text(text) {}

    std::string run() {
        std::string out;
        out.reserve(_text.size() + _text.size() / 2);
        std::size_t pos = 0;
        while (pos < _text.size()) {
            if (_starts_token(pos)) {
                if (auto match = _token_at(pos)) {
                    out += match->said;
                    pos = match->end;
                    continue;
                }
            }
            // A word or number that says nothing of itself is copied whole, so that nothing
            // is read out of its middle.
            const std::size_t end = _word_or_character_end(pos);
            out.append(_text.substr(pos, end - pos));
            pos = end;
        }
        return out;
    }

  private:
    char _at(std::size_t pos) const { return pos < _text.size() ? _text[pos] : '\0'; }

    bool _is_word_at(std::size_t pos) const {
        const Utf8Sequence seq = utf8_sequence_at(_text, pos);
        return !seq.valid || is_word_code_point(seq.code_point);
    }

    // The start of the character that ends just before `pos` (> 0).
    std::size_t _previous_start(std::size_t pos) const {
        std::size_t start = pos - 1;
        for (int i = 0; i < 3 && start > 0 && is_utf8_continuation(_text[start]); ++i)
            --start;
        return start;
    }

    static bool _joins_numbers(char c) {
        return c == '.' || c == ',' || c == ':' || c == '/' || c == '-';
    }

    // Whether a token may begin at `pos`: not inside a word, nor inside a number such as
    // "1.2.5", "10-20" or "17/12".
    bool _starts_token(std::size_t pos) const {
        if (pos == 0)
            return true;
        const std::size_t prev = _previous_start(pos);
        if (_is_word_at(prev))
            return false;
        return !(_joins_numbers(_text[prev]) && prev > 0 && is_digit(_text[prev - 1]));
    }

    // Whether a token may end at `pos`: the end of the text, or a character outside words
    // that does not carry the number on ("146.790.1", "21:30-22").
    bool _ends_token(std::size_t pos) const {
        if (pos >= _text.size())
            return true;
        if (_is_word_at(pos))
            return false;
        return !(_joins_numbers(_text[pos]) && is_digit(_at(pos + 1)));
    }

    std::size_t _word_or_character_end(std::size_t pos) const {
        if (!_is_word_at(pos))
            return pos + utf8_sequence_at(_text, pos).length;
        while (pos < _text.size() && _is_word_at(pos))
            pos += utf8_sequence_at(_text, pos).length;
        return pos;
    }

    // Where the run of characters of one kind that starts at `pos` ends.
    std::size_t _run_end(std::size_t pos, bool (*of_kind)(char)) const {
        while (of_kind(_at(pos)))
            ++pos;
        return pos;
    }
    std::size_t _digits_end(std::size_t pos) const { return _run_end(pos, is_digit); }

    std::optional<Match> _token_at(std::size_t pos) const {
        for (auto matcher :
             {&Normalizer::_dcs, &Normalizer::_abbreviation, &Normalizer::_callsign,
              &Normalizer::_date, &Normalizer::_time, &Normalizer::_quantity, &Normalizer::_tone}) {
            if (auto match = (this->*matcher)(pos))
                return match;
        }
        return std::nullopt;
    }

    // DCS codes: "DCS 023", "DCS D023N", "D023N", "D754I" (three octal digits, normal or
    // inverted).
    std::optional<Match> _dcs(std::size_t pos) const {
        std::size_t at = pos;
        const bool named = _text.substr(at, 3) == "DCS";
        if (named) {
            at += 3;
            if (_at(at) == ' ')
                ++at;
        }
        if (_at(at) == 'D')
            ++at;
        else if (!named)
            return std::nullopt;
        const std::size_t code = at;
        for (; at < code + 3; ++at) {
            if (_at(at) < '0' || _at(at) > '7')
                return std::nullopt;
        }
        std::string said = "dê cê esse " + digit_by_digit(_text.substr(code, 3));
        if (_at(at) == 'N' || _at(at) == 'I') {
            said += _at(at) == 'N' ? " normal" : " invertido";
            ++at;
        } else if (!named) {
            return std::nullopt;  // "D023" alone may be anything
        }
        if (!_ends_token(at))
            return std::nullopt;
        return Match{at, said};
    }

    // A callsign, or one operated from another country or region, whose prefix is written
    // before it with a slash (CE3/PY2ABC).
    std::optional<Match> _callsign(std::size_t pos) const {
        const std::size_t end = _run_end(pos, is_capital_or_digit);
        const std::string_view word = _text.substr(pos, end - pos);
        if (_at(end) != '/' || !is_region_prefix(word) || is_digit(word[0]))
            return _marked_callsign(pos);
        auto callsign = _marked_callsign(end + 1);
        if (callsign)
            callsign->said = spelled_phonetically(word) + " barra " + callsign->said;
        return callsign;
    }

    // Callsigns in capitals: a prefix of one or two letters, a digit and a letter, or a
    // letter and a digit (PY, W, 4X, S5); the region's digit; a suffix of one to four
    // letters; then optionally /P, /M, /MM, /AM, /QRP or a region's prefix (/PY4, /4).
    std::optional<Match> _marked_callsign(std::size_t pos) const {
        const std::size_t end = _run_end(pos, is_capital_or_digit);
        const std::string_view word = _text.substr(pos, end - pos);
        if (word.size() < 4 || !is_capital(word.back()))
            return std::nullopt;
        std::size_t digit = word.size() - 1;
        while (digit > 0 && is_capital(word[digit]))
            --digit;  // to the region's digit, the last one
        const std::size_t suffix = word.size() - 1 - digit;
        if (!is_digit(word[digit]) || suffix > 4 || digit == 0 || digit > 3)
            return std::nullopt;
        const std::string_view prefix = word.substr(0, digit);
        const bool letters = is_capital(prefix[0]) && (prefix.size() == 1 || is_capital(prefix[1]));
        const bool digit_first = is_digit(prefix[0]) && prefix.size() >= 2 &&
                                 is_capital(prefix[1]) &&
                                 (prefix.size() == 2 || is_capital(prefix[2]));
        const bool letter_digit =
            prefix.size() == 2 && is_capital(prefix[0]) && is_digit(prefix[1]);
        if (!(letters && prefix.size() <= 2) && !digit_first && !letter_digit)
            return std::nullopt;
        const std::string said = spelled_phonetically(word);
        if (_at(end) == '/') {
            const std::size_t mark_end = _run_end(end + 1, is_capital_or_digit);
            const std::string_view mark = _text.substr(end + 1, mark_end - end - 1);
            std::string mark_said;
            if (mark == "P")
                mark_said = "portátil";
            else if (mark == "M")
                mark_said = "móvel";
            else if (mark == "MM")
                mark_said = "marítimo móvel";
            else if (mark == "AM")
                mark_said = "aeronáutico móvel";
            else if (mark == "QRP")
                mark_said = in_letter_names(mark);
            else if (is_region_prefix(mark))
                mark_said = spelled_phonetically(mark);
            if (!mark_said.empty() && _ends_token(mark_end))
                return Match{mark_end, said + " barra " + mark_said};
        }
        if (!_ends_token(end))
            return std::nullopt;
        return Match{end, said};
    }

    std::optional<Match> _abbreviation(std::size_t pos) const {
        const std::size_t end = _run_end(pos, is_capital_or_digit);
        const std::string_view word = _text.substr(pos, end - pos);
        if (word.empty() || !is_spelled_abbreviation(word) || !_ends_token(end))
            return std::nullopt;
        return Match{end, in_letter_names(word)};
    }

    // One or two digits at `pos` as a number from 0 to `largest`.
    std::optional<unsigned> _small_number(std::size_t pos, std::size_t& end,
                                          unsigned largest) const {
        end = _digits_end(pos);
        if (end == pos || end - pos > 2)
            return std::nullopt;
        const auto value = static_cast<unsigned>(*digits_value(_text.substr(pos, end - pos)));
        if (value > largest)
            return std::nullopt;
        return value;
    }

    // Dates as day/month/year: "17/12/2026", "1/3/2027".
    std::optional<Match> _date(std::size_t pos) const {
        std::size_t at = pos;
        const auto day = _small_number(at, at, 31);
        if (!day || *day == 0 || _at(at) != '/')
            return std::nullopt;
        const auto month = _small_number(at + 1, at, 12);
        if (!month || *month == 0 || _at(at) != '/')
            return std::nullopt;
        const std::size_t year_start = at + 1;
        at = _digits_end(year_start);
        if (at - year_start != 4 || !_ends_token(at))
            return std::nullopt;
        const auto year = static_cast<unsigned>(*digits_value(_text.substr(year_start, 4)));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (*day > kDays[*month - 1] || (*month == 2 && *day == 29 && !leap))
            return std::nullopt;
        const std::string day_said = *day == 1 ? "primeiro" : cardinal(*day);
        return Match{
            at, day_said + " de " + std::string(kMonths[*month - 1]) + " de " + cardinal(year)};
    }

    // Times: "21h30", "21h30min", "14h", "21:30", "21:30:15".
    std::optional<Match> _time(std::size_t pos) const {
        std::size_t at = pos;
        const auto hours = _small_number(at, at, 23);
        if (!hours)
            return std::nullopt;
        const auto two_digits = [&](std::size_t from, unsigned& value) {
            if (!is_digit(_at(from)) || !is_digit(_at(from + 1)) || is_digit(_at(from + 2)))
                return false;
            value = static_cast<unsigned>((_at(from) - '0') * 10 + (_at(from + 1) - '0'));
            return value <= 59;
        };
        unsigned minutes = 0;
        unsigned seconds = 0;
        if (_at(at) == 'h' || _at(at) == 'H') {
            ++at;
            if (two_digits(at, minutes)) {
                at += 2;
                if (_text.substr(at, 3) == "min")
                    at += 3;
            }
        } else if (_at(at) == ':' && two_digits(at + 1, minutes)) {
            at += 3;
            if (_at(at) == ':' && two_digits(at + 1, seconds))
                at += 3;
        } else {
            return std::nullopt;
        }
        if (!_ends_token(at))
            return std::nullopt;
        std::vector<std::string> parts;
        parts.push_back(cardinal(*hours, Gender::Feminine) + (*hours <= 1 ? " hora" : " horas"));
        if (minutes > 0)
            parts.push_back(cardinal(minutes) + (minutes == 1 ? " minuto" : " minutos"));
        if (seconds > 0)
            parts.push_back(cardinal(seconds) + (seconds == 1 ? " segundo" : " segundos"));
        std::string said = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i)
            said += (i + 1 == parts.size() ? " e " : ", ") + parts[i];
        return Match{at, said};
    }

    TypedNumber _typed_number(std::size_t pos) const {
        TypedNumber number;
        std::size_t at = pos;
        for (;;) {
            const std::size_t end = _digits_end(at);
            number.groups.push_back(_text.substr(at, end - at));
            at = end;
            if ((_at(at) == '.' || _at(at) == ',') && is_digit(_at(at + 1))) {
                number.separators.push_back(_at(at));
                ++at;
                continue;
            }
            break;
        }
        number.end = at;
        return number;
    }

    // How a typed number reads: a dot followed by three digits groups thousands where the
    // unit allows it, otherwise a dot or a comma is the decimal comma. Nothing when the
    // groups make no number ("1.2.5", "1,234.5").
    static std::optional<ReadNumber> _read(const TypedNumber& typed, bool thousands_dot) {
        ReadNumber number;
        const std::size_t separators = typed.separators.size();
        if (separators == 0) {
            number.whole = std::string(typed.groups[0]);
        } else if (separators == 1 && typed.separators[0] == '.' &&
                   !(thousands_dot && typed.groups[0].size() <= 3 && typed.groups[1].size() == 3)) {
            number.whole = std::string(typed.groups[0]);
            number.decimals = std::string(typed.groups[1]);
            number.has_decimals = true;
        } else {
            // Thousands groups after a first group of one to three digits, then maybe a
            // decimal comma.
            std::size_t grouped = separators;
            if (typed.separators.back() == ',') {
                grouped = separators - 1;
                number.decimals = std::string(typed.groups.back());
                number.has_decimals = true;
            }
            if (grouped > 0 && (!thousands_dot || typed.groups[0].size() > 3))
                return std::nullopt;
            number.whole = std::string(typed.groups[0]);
            for (std::size_t i = 1; i <= grouped; ++i) {
                if (typed.separators[i - 1] != '.' || typed.groups[i].size() != 3)
                    return std::nullopt;
                number.whole += typed.groups[i];
            }
        }
        if (!digits_value(number.whole))
            return std::nullopt;
        return number;
    }

    static std::string _said(const ReadNumber& number) {
        return *decimal_in_words(number.whole,
                                 number.has_decimals ? number.decimals : std::string_view());
    }

    // The unit written at `pos`, and where it ends.
    std::optional<std::pair<const Unit*, std::size_t>> _unit_at(std::size_t pos) const {
        for (const Unit& unit : kUnits) {
            const std::string_view typed = _text.substr(pos, unit.written.size());
            const bool same =
                unit.any_case ? same_letters_any_case(typed, unit.written) : typed == unit.written;
            const std::size_t end = pos + unit.written.size();
            if (same && _ends_token(end))
                return std::make_pair(&unit, end);
        }
        return std::nullopt;
    }

    std::size_t _space_end(std::size_t pos) const {
        if (_at(pos) == ' ')
            return pos + 1;
        for (const std::string_view space : {"\xC2\xA0", "\xE2\x80\xAF"}) {  // no-break spaces
            if (_text.substr(pos, space.size()) == space)
                return pos + space.size();
        }
        return pos;
    }

    // A number with its unit, the sign of an offset or temperature before it: "146.790 MHz",
    // "-600 kHz", "+5 MHz", "67,0 Hz", "50 W", "25 °C", "80%".
    std::optional<Match> _quantity(std::size_t pos) const {
        std::size_t at = pos;
        std::string sign;
        if (_at(at) == '-' || _at(at) == '+') {
            sign = _at(at) == '-' ? "menos " : "mais ";
            ++at;
        } else if (_text.substr(at, 3) == "\xE2\x88\x92") {  // the minus sign
            sign = "menos ";
            at += 3;
        }
        if (!is_digit(_at(at)))
            return std::nullopt;
        const TypedNumber typed = _typed_number(at);
        const auto unit = _unit_at(_space_end(typed.end));
        if (!unit)
            return std::nullopt;
        const auto number = _read(typed, unit->first->thousands_dot);
        if (!number)
            return std::nullopt;
        const bool one = !number->has_decimals && *digits_value(number->whole) == 1;
        const std::string said = _said(*number);
        // "um milhão de watts": a round million or billion takes "de" before what it counts.
        const bool round_scale =
            !number->has_decimals && (ends_with(said, "milhão") || ends_with(said, "milhões") ||
                                      ends_with(said, "bilhão") || ends_with(said, "bilhões"));
        return Match{unit->second, sign + said + (round_scale ? " de " : " ") +
                                       std::string(one ? unit->first->one : unit->first->many)};
    }

    // A tone without its unit, right after "tom", "subtom" or "CTCSS": "tom 88.5".
    std::optional<Match> _tone(std::size_t pos) const {
        const TypedNumber typed = _typed_number(pos);
        if (typed.groups[0].size() < 2 || typed.groups[0].size() > 3 ||
            typed.separators.size() > 1 ||
            (typed.separators.size() == 1 && typed.groups[1].size() != 1) ||
            !_ends_token(typed.end))
            return std::nullopt;
        std::size_t word_end = pos;
        while (word_end > 0 && _text[word_end - 1] == ' ')
            --word_end;
        if (word_end == pos)
            return std::nullopt;
        std::size_t word_start = word_end;
        while (word_start > 0 && ((_text[word_start - 1] >= 'a' && _text[word_start - 1] <= 'z') ||
                                  is_capital(_text[word_start - 1])))
            --word_start;
        const std::string_view word = _text.substr(word_start, word_end - word_start);
        bool after_tone_word = false;
        for (const std::string_view tone_word : kToneWords)
            after_tone_word = after_tone_word || same_letters_any_case(word, tone_word);
        if (!after_tone_word || !_starts_token(word_start))
            return std::nullopt;
        const auto number = _read(typed, false);
        return Match{typed.end, _said(*number)};
    }

    std::string_view _text;
};

}  // namespace

std::string normalize(std::string_view text) {
    return Normalizer(text).run();
}

}  // namespace vozelim::radio_text
