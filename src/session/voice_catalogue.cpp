/*
 * Keeps each provider's latest voice list in the form the window lists it. The local catalogue
 * sorts Brazilian Portuguese voices first and keys them by label in an OrderedMap. The online
 * template groups voices by language code in a std::map, and sorts and labels a group only when
 * asked. take() replaces a catalogue only for its own event type, and the overloads below let one
 * template serve Google and Edge voices.
 */
#include "session/voice_catalogue.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "session/voice_labels.h"

namespace vozelim {
namespace {

// What the catalogue needs to know of each kind of online voice.
const std::string& sort_name(const GoogleVoiceInfo& v) {
    return v.name;
}
const std::string& sort_name(const EdgeVoiceInfo& v) {
    return v.friendly_name;
}
const std::string& voice_id(const GoogleVoiceInfo& v) {
    return v.name;
}
const std::string& voice_id(const EdgeVoiceInfo& v) {
    return v.short_name;
}
std::vector<std::string> language_codes(const GoogleVoiceInfo& v) {
    return v.language_codes;
}
std::vector<std::string> language_codes(const EdgeVoiceInfo& v) {
    return {v.locale};
}
template <typename Voice>
std::string online_label(const Voice& v) {
    // A name "Ana" with gender "Female" gives the label "Ana (Female)".
    return sort_name(v) + " (" + v.gender + ")";
}

template <typename Voice>
std::vector<Voice> sorted_by_name(std::vector<Voice> voices) {
    // stable_sort keeps the worker's order among names with equal sort keys.
    std::stable_sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) {
        return name_sort_key(sort_name(a)) < name_sort_key(sort_name(b));
    });
    return voices;
}

}  // namespace

void LocalVoiceCatalogue::replace(std::vector<VoiceInfo> voices) {
    std::stable_sort(voices.begin(), voices.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
        const bool a_br = _is_pt_br_voice(a);
        const bool b_br = _is_pt_br_voice(b);
        // Brazilian voices go before all others whatever their names; the name decides only within
        // each group.
        if (a_br != b_br)
            return a_br;
        return name_sort_key(a.name) < name_sort_key(b.name);
    });
    // Cleared first so that an event replaces the list instead of adding to it.
    _by_label.clear();
    for (auto& voice : voices) {
        std::string label = _voice_label(voice);
        _by_label.insert(label, std::move(voice));
    }
}

std::optional<std::string> LocalVoiceCatalogue::default_label() const {
    if (_by_label.empty())
        return std::nullopt;
    // Scans in list order for the first Brazilian Portuguese voice, and falls back to the first
    // label when there is none.
    for (const auto& entry : _by_label) {
        if (_is_pt_br_voice(entry.second))
            return entry.first;
    }
    return _by_label.begin()->first;
}

bool LocalVoiceCatalogue::take(const engines::UiEvent& event) {
    const auto* list = std::get_if<local::LocalVoicesEvent>(&event);
    if (list)
        replace(list->voices);
    return list != nullptr;
}

// The language argument is ignored, since the local default does not depend on a language.
std::optional<VoiceEntry> LocalVoiceCatalogue::default_voice(const std::string&) const {
    const auto label = default_label();
    if (!label)
        return std::nullopt;
    // The label came from _by_label itself, so the lookup finds it.
    const VoiceInfo& voice = *_by_label.find(*label);
    return VoiceEntry{voice.id, *label, voice.languages};
}

OrderedMap<std::string> LocalVoiceCatalogue::voices_for(const std::string&) const {
    OrderedMap<std::string> ids;
    for (const auto& [label, voice] : _by_label)
        ids.insert(label, voice.id);
    return ids;
}

std::string LocalVoiceCatalogue::id_of(const std::string& label) const {
    const VoiceInfo* voice = _by_label.find(label);
    return voice ? voice->id : std::string();
}

std::vector<VoiceEntry> LocalVoiceCatalogue::entries() const {
    std::vector<VoiceEntry> list;
    for (const auto& [label, voice] : _by_label)
        list.push_back({voice.id, label, voice.languages});
    return list;
}

std::vector<VoiceEntry> LocalVoiceCatalogue::entries(const std::string& language_code) const {
    const auto key = [](const std::string& code) {
        std::string lower = ascii_lower(code);
        // Normalising both sides lets "pt_BR", "PT-br" and "pt-br" all match.
        std::replace(lower.begin(), lower.end(), '_', '-');
        return lower;
    };
    const std::string wanted = key(language_code);
    std::vector<VoiceEntry> list;
    for (const auto& [label, voice] : _by_label) {
        if (std::any_of(voice.languages.begin(), voice.languages.end(),
                        [&](const std::string& code) { return key(code) == wanted; }))
            list.push_back({voice.id, label, voice.languages});
    }
    return list;
}

template <typename Voice, typename Event>
void OnlineVoiceCatalogue<Voice, Event>::replace(const std::vector<Voice>& voices) {
    ByLanguage grouped;
    for (const auto& voice : voices) {
        for (const auto& code : language_codes(voice))
            grouped[code].push_back(voice);
    }
    // Built aside and moved in, so the old groups are dropped entirely and an empty list leaves no
    // codes.
    _by_language = std::move(grouped);
}

template <typename Voice, typename Event>
std::vector<std::string> OnlineVoiceCatalogue<Voice, Event>::codes() const {
    std::vector<std::string> list;
    for (const auto& entry : _by_language)
        list.push_back(entry.first);
    return list;
}

template <typename Voice, typename Event>
std::optional<std::string> OnlineVoiceCatalogue<Voice, Event>::preferred_code() const {
    if (_by_language.empty())
        return std::nullopt;
    // With groups "en-US" and "fr-FR" and no "pt-BR", the map's first key "en-US" is chosen.
    return _by_language.count("pt-BR") ? std::string("pt-BR") : _by_language.begin()->first;
}

template <typename Voice, typename Event>
OrderedMap<std::string> OnlineVoiceCatalogue<Voice, Event>::voices_for(
    const std::string& code) const {
    OrderedMap<std::string> map;
    const auto found = _by_language.find(code);
    if (found == _by_language.end())
        return map;
    // Each call sorts a copy of the group, so the stored group keeps the worker's order.
    for (const auto& voice : sorted_by_name(found->second))
        map.insert(online_label(voice), voice_id(voice));
    return map;
}

template <typename Voice, typename Event>
std::vector<VoiceEntry> OnlineVoiceCatalogue<Voice, Event>::entries(const std::string& code) const {
    std::vector<VoiceEntry> list;
    const auto found = _by_language.find(code);
    if (found == _by_language.end())
        return list;
    // Built like voices_for, so that a repeated label gives one entry holding the later
    // voice, in the place of the first.
    const OrderedMap<std::string> map = voices_for(code);
    for (const auto& [label, id] : map) {
        std::vector<std::string> languages;
        // Without a break, the last voice in the group with this id and label supplies the
        // languages.
        for (const auto& voice : found->second) {
            if (voice_id(voice) == id && online_label(voice) == label)
                languages = language_codes(voice);
        }
        list.push_back({id, label, std::move(languages)});
    }
    return list;
}

template <typename Voice, typename Event>
std::vector<VoiceEntry> OnlineVoiceCatalogue<Voice, Event>::entries() const {
    std::vector<VoiceEntry> list;
    std::set<std::string> seen;
    for (const auto& entry : _by_language) {
        for (auto& voice : entries(entry.first)) {
            // Keyed by id, so a Google voice listed under several codes appears once, under its
            // first code in map order.
            if (seen.insert(voice.id).second)
                list.push_back(std::move(voice));
        }
    }
    return list;
}

template <typename Voice, typename Event>
bool OnlineVoiceCatalogue<Voice, Event>::take(const engines::UiEvent& event) {
    const auto* list = std::get_if<Event>(&event);
    if (list)
        replace(list->voices);
    return list != nullptr;
}

template <typename Voice, typename Event>
std::optional<VoiceEntry> OnlineVoiceCatalogue<Voice, Event>::default_voice(
    const std::string& code) const {
    // An empty code means the preferred language; when that is empty too, no group matches and
    // nothing is returned.
    const auto list = entries(code.empty() ? preferred_language() : code);
    if (list.empty())
        return std::nullopt;
    return list.front();
}

// Defining the two instantiations here pairs with the header's extern template declarations, so
// other files do not instantiate these members.
template class OnlineVoiceCatalogue<GoogleVoiceInfo, google::GoogleVoicesEvent>;
template class OnlineVoiceCatalogue<EdgeVoiceInfo, edge::EdgeVoicesEvent>;

}  // namespace vozelim
