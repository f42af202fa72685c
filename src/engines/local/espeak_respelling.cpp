#include "engines/local/espeak_respelling.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "common/text.h"
#include "radio_text/spoken_forms.h"

namespace vozelim::local {
namespace {

// Checked with `espeak-ng -x -v pt-br`: each respelling is stressed where operators stress the
// word. Keys are lower case; a key with a hyphen matches the two words with the hyphen.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kRespelt{{
    {"charlie", "Chárli"},    {"foxtrot", "Fócstrot"}, {"golf", "Gólfe"},
    {"india", "Índia"},       {"juliet", "Júliet"},    {"juliett", "Júliet"},
    {"november", "Novémber"}, {"oscar", "Óscar"},      {"quebec", "Quebéc"},
    {"victor", "Víctor"},     {"whiskey", "Uísqui"},   {"whisky", "Uísqui"},
    {"x-ray", "Écs rei"},     {"xray", "Écs rei"},     {"yankee", "Iénqui"},
    {"echolink", "Éco link"}, {"echo", "Éco"},         {"gooddx", "Gud dê xis"},
    {"celsius", "Célsius"},   {"radio", "Rádio"},      {"network", "Nétuork"},
    {"call", "Cól"},
}};

// Acronyms eSpeak NG reads as a word or a number, said by the names of their letters.
constexpr std::array<std::string_view, 4> kSpelled{"dx", "utc", "vhfdx", "zvei"};

bool is_ascii_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters and digits make words: ASCII and the Latin letters with accents. Anything else
// that is not ASCII (an unreadable sequence too) also counts, so that no word is cut short.
bool is_word_char(char32_t code) {
    if (code < 0x80)
        return is_ascii_letter(static_cast<unsigned char>(code)) || (code >= '0' && code <= '9');
    if (code < 0xC0 || code == 0xD7 || code == 0xF7)
        return false;
    return code < 0x2000 || code > 0x206F;  // General Punctuation separates words.
}

struct Word {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::vector<Word> find_words(std::string_view text) {
    std::vector<Word> words;
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length, valid] = utf8_sequence_at(text, at);
        const bool word = is_word_char(valid ? code : char32_t{0xFFFD});
        if (word && !inside)
            words.push_back(Word{at, at});
        if (word)
            words.back().end = at + length;
        inside = word;
        at += length;
    }
    return words;
}

std::string spelled(std::string_view letters) {
    std::string capitals(letters);
    for (char& c : capitals)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return radio_text::in_letter_names(capitals);
}

// Q codes (QTH, QSL, QSY...) by the names of their letters; no Portuguese word is a Q, a
// letter other than U and one more letter.
bool is_q_code(std::string_view word) {
    return word.size() == 3 && (word[0] == 'q' || word[0] == 'Q') &&
           is_ascii_letter(static_cast<unsigned char>(word[1])) && word[1] != 'u' &&
           word[1] != 'U' && is_ascii_letter(static_cast<unsigned char>(word[2]));
}

bool is_single_capital(std::string_view word) {
    return word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z';
}

bool only_spaces(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool all_lower_case(std::string_view word) {
    for (const char c : word) {
        if (c >= 'A' && c <= 'Z')
            return false;
    }
    // Accented capitals are two bytes starting with 0xC3 0x80..0x9E.
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        const auto lead = static_cast<unsigned char>(word[i]);
        const auto next = static_cast<unsigned char>(word[i + 1]);
        if (lead == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97)
            return false;
    }
    return true;
}

class Respeller {
  public:
    explicit Respeller(std::string_view text) : _text(text), _words(find_words(text)) {}

    std::string run() {
        std::size_t copied = 0;
        for (std::size_t i = 0; i < _words.size(); ++i) {
            std::size_t last = i;
            const std::optional<std::string> said = respelt(i, last);
            if (!said)
                continue;
            append_plain(_text.substr(copied, _words[i].begin - copied));
            append(*said);
            copied = _words[last].end;
            i = last;
        }
        append_plain(_text.substr(copied));
        return std::move(_out);
    }

  private:
    std::string_view word(std::size_t i) const {
        return _text.substr(_words[i].begin, _words[i].end - _words[i].begin);
    }

    // What lies between word i and the next one.
    std::string_view gap_after(std::size_t i) const {
        const std::size_t end = i + 1 < _words.size() ? _words[i + 1].begin : _text.size();
        return _text.substr(_words[i].end, end - _words[i].end);
    }

    // The respelling of word i (or of words i to `last`), if it has one.
    std::optional<std::string> respelt(std::size_t i, std::size_t& last) const {
        const std::string_view current = word(i);
        if (i + 1 < _words.size() && gap_after(i) == "-") {
            const std::string joined = ascii_lower(current) + "-" + ascii_lower(word(i + 1));
            if (const auto found = lookup(joined)) {
                last = i + 1;
                return std::string(*found);
            }
        }
        const std::string lower = ascii_lower(current);
        if (const auto found = lookup(lower))
            return std::string(*found);
        if (is_q_code(current) ||
            std::find(kSpelled.begin(), kSpelled.end(), lower) != kSpelled.end())
            return spelled(current);
        if (current == "E" && is_spelled_letter(i))
            return std::string("é");
        // Alone, eSpeak NG names the accent instead of saying the vowel.
        if (_words.size() == 1 && (current == "é" || current == "É"))
            return std::string("[['E]]");
        if (_words.size() == 1 && (current == "ê" || current == "Ê"))
            return std::string("[['e]]");
        // A clip that ends with the "e" of "vinte e", said before the next clip's number.
        if (current == "e" && i + 1 == _words.size() && only_spaces(gap_after(i)))
            return std::string("[[i]]");
        return std::nullopt;
    }

    static std::optional<std::string_view> lookup(const std::string& key) {
        for (const auto& [from, to] : kRespelt) {
            if (from == key)
                return to;
        }
        return std::nullopt;
    }

    // A capital E standing for the letter: beside another letter of a spelled name
    // ("Z V E I"), or after a lower-case word of the same sentence ("de E esporádica",
    // "vitamina E"). At the start of a sentence, or among capitals, it is the conjunction.
    bool is_spelled_letter(std::size_t i) const {
        if (i > 0 && only_spaces(gap_after(i - 1)) && is_single_capital(word(i - 1)))
            return true;
        if (i + 1 < _words.size() && only_spaces(gap_after(i)) && is_single_capital(word(i + 1)))
            return true;
        if (i == 0)
            return false;
        const std::string_view gap = gap_after(i - 1);
        return gap.find_first_of(".!?;:\n") == std::string_view::npos &&
               all_lower_case(word(i - 1));
    }

    void append(std::string_view piece) {
        // "[" followed by "[" would open phoneme input.
        if (!piece.empty() && piece.front() == '[' && !_out.empty() && _out.back() == '[')
            _out += ' ';
        _out += piece;
    }

    void append_plain(std::string_view piece) {
        for (const char c : piece)
            append(std::string_view(&c, 1));
    }

    std::string_view _text;
    std::vector<Word> _words;
    std::string _out;
};

}  // namespace

std::string respell_for_espeak(std::string_view text) {
    return Respeller(text).run();
}

}  // namespace vozelim::local
