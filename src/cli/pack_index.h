#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim::cli {

// The index of a voice, beside its clips: what each clip with audio of its own was made
// from, so that an operator can see what it says and a later run can tell what changed.
inline constexpr const char* kPackIndexName = "vozelim.tsv";

// One line of the index: "Context/name<TAB>text<TAB>provider:voice<TAB>digest", the text
// with backslash, tab, line feed and carriage return written as \\, \t, \n and \r.
struct IndexEntry {
    std::string clip;      // "Context/name"
    std::string text;      // the text the voice was given
    std::string voice;     // the provider and its voice, "edge:pt-BR-FranciscaNeural"
    std::string settings;  // settings_digest() of everything else that shapes the file

    bool operator==(const IndexEntry& other) const {
        return clip == other.clip && text == other.text && voice == other.voice &&
               settings == other.settings;
    }
    bool operator!=(const IndexEntry& other) const { return !(*this == other); }
};

// The voice an earlier run took as its provider's default for a language (no voice named),
// on a comment line of its own: a later run that names none takes it again without asking
// the service for its list.
struct DefaultVoice {
    std::string language;  // "pt-BR"
    std::string voice;     // "edge:pt-BR-FranciscaNeural"

    bool operator==(const DefaultVoice& other) const {
        return language == other.language && voice == other.voice;
    }
};

// The lines of an index by clip. Only what it can read is kept: a line that is not valid
// UTF-8, has not four fields, an empty one, or an unknown escape, and every line of a clip
// named twice, vouch for nothing. Lines starting with "#" are comments.
std::map<std::string, IndexEntry> parse_pack_index(std::string_view content);

// The default voice an index records; nothing when it records none, or more than one, or one
// that cannot be read.
std::optional<DefaultVoice> pack_index_default_voice(std::string_view content);

// The index's text: a comment naming the columns, the default voice when given, then
// `entries` in the order given.
std::string pack_index_text(const std::vector<IndexEntry>& entries,
                            const std::optional<DefaultVoice>& default_voice = std::nullopt);

// A short digest (16 hexadecimal digits) of a description of the settings.
std::string settings_digest(std::string_view description);

}  // namespace vozelim::cli
