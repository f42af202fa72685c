#pragma once

#include <string>
#include <vector>

namespace vozelim {

// One voice of the computer's own speech engine.
struct VoiceInfo {
    std::string id;
    std::string name;
    std::string gender;
    std::vector<std::string> languages;

    bool operator==(const VoiceInfo& o) const {
        return id == o.id && name == o.name && gender == o.gender && languages == o.languages;
    }
    bool operator!=(const VoiceInfo& o) const { return !(*this == o); }
};

// One Google Cloud voice; `name` is also its identifier.
struct GoogleVoiceInfo {
    std::string name;
    std::string gender;
    std::vector<std::string> language_codes;

    bool operator==(const GoogleVoiceInfo& o) const {
        return name == o.name && gender == o.gender && language_codes == o.language_codes;
    }
    bool operator!=(const GoogleVoiceInfo& o) const { return !(*this == o); }
};

// One Edge online voice; `short_name` is its identifier.
struct EdgeVoiceInfo {
    std::string short_name;
    std::string friendly_name;
    std::string gender;
    std::string locale;

    bool operator==(const EdgeVoiceInfo& o) const {
        return short_name == o.short_name && friendly_name == o.friendly_name &&
               gender == o.gender && locale == o.locale;
    }
    bool operator!=(const EdgeVoiceInfo& o) const { return !(*this == o); }
};

}  // namespace vozelim
