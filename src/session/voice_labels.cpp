/*
 * Turns a voice record into the text shown in the voice list, tells Brazilian Portuguese voices
 * apart by substring markers, and gives the key that voices are sorted by.
 */
#include "session/voice_labels.h"

#include <QString>
#include <array>
#include <string_view>

#include "common/text.h"

namespace vozelim {
namespace {

// Empty input gives an empty string; the separator goes only between items, so a single item comes
// back alone.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += separator;
        result += items[i];
    }
    return result;
}

}  // namespace

std::string _voice_label(const VoiceInfo& voice) {
    std::string label = voice.name;
    if (!voice.gender.empty())
        label += " (" + voice.gender + ")";
    if (!voice.languages.empty())
        label += " [" + join(voice.languages, ", ") + "]";
    return trim(label);
}

bool _is_pt_br_voice(const VoiceInfo& voice) {
    static constexpr std::array<std::string_view, 5> kMarkers = {"pt-br", "pt_br", "portuguese",
                                                                 "brasil", "brazil"};
    // Name and languages are searched as one string, so a marker found in either of them counts;
    // all the markers are written in lower case.
    const std::string haystack = ascii_lower(voice.name + " " + join(voice.languages, " "));
    for (const auto marker : kMarkers) {
        if (haystack.find(marker) != std::string::npos)
            return true;
    }
    return false;
}

std::string name_sort_key(const std::string& name) {
    // Qt lower-cases the whole Unicode name, not only ASCII letters, before it goes back to UTF-8.
    return QString::fromStdString(name).toLower().toStdString();
}

}  // namespace vozelim
