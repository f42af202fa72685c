/*
 * Writes and reads the tab-separated index kept beside a voice's clips. pack_index_text escapes
 * each field and writes four per line, after a header comment and an optional default-voice
 * comment. parse_pack_index and pack_index_default_voice split lines with read_fields, which
 * undoes the same four escapes through unescape. A line the writer could not have produced is
 * dropped, so a damaged or hand-edited line never stands for a clip. settings_digest gives the
 * short hash kept in the fourth column.
 */
#include "cli/pack_index.h"

#include <QCryptographicHash>

#include "common/text.h"

namespace vozelim::cli {
namespace {

// Starts with "#", so parse_pack_index skips it as a comment.
const char kHeader[] = "# clipe\ttexto\tfonte:voz\tajustes\n";
// Also a comment line to parse_pack_index. Only pack_index_default_voice reads it, by this exact
// prefix, tab included.
const std::string_view kDefaultVoice = "# voz padrão\t";

// Escaping tabs and line breaks keeps each entry on one line with exactly three tabs. The
// backslash itself is doubled, so text holding a real backslash followed by "t" reads back
// unchanged.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// False for an escape this index never writes.
bool unescape(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash as the last character escapes nothing, so the field is rejected.
        if (++i == field.size())
            return false;
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// The tab-separated fields of a line, unescaped; false when one is empty or cannot be read.
bool read_fields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        std::string field;
        // With no tab left, the field runs to the end of the line. An empty field, as from two
        // tabs in a row or a trailing tab, rejects the whole line.
        if (!unescape(line.substr(start, tab == std::string_view::npos ? tab : tab - start),
                      field) ||
            field.empty())
            return false;
        fields.push_back(std::move(field));
        if (tab == std::string_view::npos)
            return true;
        start = tab + 1;
    }
}

bool parse_line(std::string_view line, IndexEntry& entry) {
    std::vector<std::string> fields;
    // A line with three fields, or with a fifth, is rejected.
    if (!read_fields(line, fields) || fields.size() != 4)
        return false;
    entry = IndexEntry{fields[0], fields[1], fields[2], fields[3]};
    return true;
}

}  // namespace

std::map<std::string, IndexEntry> parse_pack_index(std::string_view content) {
    std::map<std::string, IndexEntry> entries;
    std::map<std::string, bool> doubtful;
    for_each_line(content, [&](int, std::string_view line) {
        if (line.empty() || line.front() == '#')
            return;
        IndexEntry entry;
        // A line that utf8_replace_invalid would change holds invalid UTF-8 and is skipped.
        if (utf8_replace_invalid(line) != line || !parse_line(line, entry))
            return;
        // A clip seen again is marked. After the last line, every marked clip is erased, so two
        // lines for "A/x" leave no entry for it at all.
        if (entries.count(entry.clip))
            doubtful[entry.clip] = true;
        entries[entry.clip] = std::move(entry);
    });
    for (const auto& [clip, named_twice] : doubtful)
        entries.erase(clip);
    return entries;
}

std::optional<DefaultVoice> pack_index_default_voice(std::string_view content) {
    std::optional<DefaultVoice> found;
    int lines = 0;
    for_each_line(content, [&](int, std::string_view line) {
        // Lines are counted by prefix alone, so a second default-voice line, readable or not,
        // makes the count 2 and the result nothing.
        if (line.substr(0, kDefaultVoice.size()) != kDefaultVoice)
            return;
        ++lines;
        line.remove_prefix(kDefaultVoice.size());
        std::vector<std::string> fields;
        // The voice counts only if it holds a colon, as in provider:voice.
        if (utf8_replace_invalid(line) == line && read_fields(line, fields) && fields.size() == 2 &&
            fields[1].find(':') != std::string::npos)
            found = DefaultVoice{fields[0], fields[1]};
    });
    return lines == 1 ? found : std::nullopt;
}

std::string pack_index_text(const std::vector<IndexEntry>& entries,
                            const std::optional<DefaultVoice>& default_voice) {
    std::string text = kHeader;
    if (default_voice)
        text += std::string(kDefaultVoice) + escaped(default_voice->language) + '\t' +
                escaped(default_voice->voice) + '\n';
    for (const IndexEntry& entry : entries)
        text += escaped(entry.clip) + '\t' + escaped(entry.text) + '\t' + escaped(entry.voice) +
                '\t' + escaped(entry.settings) + '\n';
    return text;
}

std::string settings_digest(std::string_view description) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(description.data(), static_cast<qsizetype>(description.size())),
        QCryptographicHash::Sha256);
    // Sixteen hexadecimal digits are the first 8 bytes of the SHA-256 digest.
    return digest.toHex().left(16).toStdString();
}

}  // namespace vozelim::cli
