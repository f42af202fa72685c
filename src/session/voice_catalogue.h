#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/voice_info.h"
#include "engines/ui_event.h"
#include "session/ordered_map.h"

namespace vozelim {

// One voice as a front end lists it: the identifier a request takes, the label the window
// shows, and the voice's language codes.
struct VoiceEntry {
    std::string id;
    std::string label;
    std::vector<std::string> languages;

    bool operator==(const VoiceEntry& o) const {
        return id == o.id && label == o.label && languages == o.languages;
    }
};

// What a session asks of any provider's voices.
class VoiceCatalogue {
  public:
    virtual ~VoiceCatalogue() = default;
    // Replaces the catalogue when `event` is this provider's voice list; says whether it was.
    virtual bool take(const engines::UiEvent& event) = 0;
    virtual bool empty() const = 0;
    // Whether the window offers its voices by language (the online providers).
    virtual bool has_languages() const = 0;
    // The language codes in plain character order; none without languages.
    virtual std::vector<std::string> codes() const = 0;
    // The language chosen when none is given: "pt-BR" when present, else the first code; ""
    // when there is none.
    virtual std::string preferred_language() const = 0;
    // The voices in the window's order, those of one language (every language when `code`
    // is empty).
    virtual std::vector<VoiceEntry> voices(const std::string& code) const = 0;
    // The voice selected by default: without languages the first Brazilian Portuguese
    // voice, else the first; with them, the first voice of `code`, or of the preferred
    // language when it is empty. Nothing when there is no such voice.
    virtual std::optional<VoiceEntry> default_voice(const std::string& code) const = 0;
    // Label → identifier of the voices a language list shows for `code` (every voice, without
    // languages).
    virtual OrderedMap<std::string> voices_for(const std::string& code) const = 0;
};

// The local engine's voices, as the last "voices" event gave them.
class LocalVoiceCatalogue : public VoiceCatalogue {
  public:
    bool take(const engines::UiEvent& event) override;
    bool has_languages() const override { return false; }
    std::vector<std::string> codes() const override { return {}; }
    std::string preferred_language() const override { return {}; }
    std::vector<VoiceEntry> voices(const std::string& code) const override {
        return code.empty() ? entries() : entries(code);
    }
    std::optional<VoiceEntry> default_voice(const std::string& code) const override;
    OrderedMap<std::string> voices_for(const std::string& code) const override;

    // Replaces the catalogue: Brazilian Portuguese voices first, then the others, each
    // group by lower-cased name (equal names keep their order). A repeated label keeps the
    // place of the first voice and holds the later one.
    void replace(std::vector<VoiceInfo> voices);

    // Label → voice, in list order.
    const OrderedMap<VoiceInfo>& by_label() const { return _by_label; }
    std::vector<std::string> labels() const { return _by_label.keys(); }
    bool empty() const override { return _by_label.empty(); }
    // The first Brazilian Portuguese voice's label, else the first label; nothing when
    // the catalogue is empty.
    std::optional<std::string> default_label() const;
    // The voice id of a label as listed; "" when no voice has that label.
    std::string id_of(const std::string& label) const;
    // Every voice in list order.
    std::vector<VoiceEntry> entries() const;
    // The voices that name `language_code` among their languages, in list order; letter case
    // and "_" for "-" aside, since engines write "pt-br", "pt-BR" or "pt_BR".
    std::vector<VoiceEntry> entries(const std::string& language_code) const;

  private:
    OrderedMap<VoiceInfo> _by_label;
};

// An online provider's voices grouped by language code, as its last voice list gave them.
// Instantiated for GoogleVoiceInfo (grouped by each of its language codes, so a voice can
// be in several groups) and EdgeVoiceInfo (grouped by its locale), each with the event that
// lists them.
template <typename Voice, typename Event>
class OnlineVoiceCatalogue : public VoiceCatalogue {
  public:
    using ByLanguage = std::map<std::string, std::vector<Voice>>;

    // Replaces the catalogue as a whole; an empty list leaves it empty.
    void replace(const std::vector<Voice>& voices);

    bool take(const engines::UiEvent& event) override;
    bool has_languages() const override { return true; }
    std::string preferred_language() const override { return preferred_code().value_or(""); }
    std::vector<VoiceEntry> voices(const std::string& code) const override {
        return code.empty() ? entries() : entries(code);
    }
    std::optional<VoiceEntry> default_voice(const std::string& code) const override;

    const ByLanguage& by_language() const { return _by_language; }
    bool empty() const override { return _by_language.empty(); }
    // The language codes in plain character order.
    std::vector<std::string> codes() const override;
    // "pt-BR" when present, else the first code; nothing when the catalogue is empty.
    std::optional<std::string> preferred_code() const;
    // Label "{name} ({gender})" → identifier for one language, sorted by lower-cased name
    // (equal names keep their order; a repeated label keeps its first place and holds the
    // later voice). Empty for a code the catalogue lacks.
    OrderedMap<std::string> voices_for(const std::string& code) const override;
    // The voices of one language in that order.
    std::vector<VoiceEntry> entries(const std::string& code) const;
    // Every voice once, language by language in code order and in list order within each.
    std::vector<VoiceEntry> entries() const;

  private:
    ByLanguage _by_language;
};

using GoogleVoiceCatalogue = OnlineVoiceCatalogue<GoogleVoiceInfo, google::GoogleVoicesEvent>;
using EdgeVoiceCatalogue = OnlineVoiceCatalogue<EdgeVoiceInfo, edge::EdgeVoicesEvent>;

extern template class OnlineVoiceCatalogue<GoogleVoiceInfo, google::GoogleVoicesEvent>;
extern template class OnlineVoiceCatalogue<EdgeVoiceInfo, edge::EdgeVoicesEvent>;

}  // namespace vozelim
