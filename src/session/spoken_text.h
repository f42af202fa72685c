#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/pronunciation_dictionary.h"

namespace vozelim {

// What a voice is given for a typed text, the same words for every provider: the text as
// typed, or radio text (the operator's pronunciations first, then the radio-text
// normaliser).
class SpokenText {
  public:
    // The text as typed.
    SpokenText() = default;
    static SpokenText radio(PronunciationDictionary dictionary = {});

    std::string operator()(std::string_view typed) const;
    bool is_radio_text() const { return _dictionary.has_value(); }

  private:
    std::optional<PronunciationDictionary> _dictionary;  // present for radio text
};

}  // namespace vozelim
