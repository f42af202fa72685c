/*
 * Produces the text a voice speaks: unchanged without a dictionary, otherwise dictionary
 * substitutions followed by radio-text normalisation. Only radio() attaches a dictionary.
 */
#include "session/spoken_text.h"

#include "radio_text/radio_text.h"

namespace vozelim {

SpokenText SpokenText::radio(PronunciationDictionary dictionary) {
    SpokenText spoken;
    spoken._dictionary = std::move(dictionary);
    return spoken;
}

std::string SpokenText::operator()(std::string_view typed) const {
    if (!_dictionary)
        return std::string(typed);
    return radio_text::normalize(_dictionary->apply(typed));
}

}  // namespace vozelim
