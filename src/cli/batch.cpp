#include "cli/batch.h"

#include <filesystem>
#include <system_error>

#include "common/system_error.h"
#include "common/text.h"
#include "engines/frame/refusals.h"

namespace vozelim::cli {
namespace {

namespace fs = std::filesystem;

// Whether `inner` is `outer` or lies below it; both absolute and normal.
bool lies_within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;  // the empty last element of a path ending in a separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

// Text with no control character, nor bytes that are not UTF-8: what a file name may hold.
// (The bytes that Windows-1252 leaves undefined come out of it as control characters.)
bool is_plain_text(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Sequence character = utf8_sequence_at(text, pos);
        const char32_t cp = character.code_point;
        if (!character.valid || cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
            return false;
        pos += character.length;
    }
    return true;
}

}  // namespace

std::vector<BatchLine> parse_batch(std::string_view content) {
    std::vector<BatchLine> lines;
    for_each_line(content, [&](int number, std::string_view line) {
        if (trim(line).empty() || line.front() == '#')
            return;
        BatchLine entry;
        entry.number = number;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            entry.path = trim(line);
            entry.error = "linha sem TAB entre o caminho e o texto";
        } else {
            entry.path = trim(line.substr(0, tab));
            entry.text = trim(line.substr(tab + 1));
            if (entry.path.empty())
                entry.error = "caminho vazio";
            else if (!is_plain_text(entry.path))
                entry.error = "o caminho não é texto válido";
            else if (entry.text.empty())
                entry.error = frame::kEmptyText;
        }
        lines.push_back(std::move(entry));
    });
    return lines;
}

std::optional<BatchTarget> contain_batch_path(const std::string& root, const std::string& path,
                                              std::string& reason) {
    const fs::path relative = fs::u8path(path);
    if (relative.has_root_name() || relative.has_root_directory()) {
        reason = "caminho absoluto não permitido no lote";
        return std::nullopt;
    }
    const fs::path normal = relative.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        reason = "caminho fora da pasta do lote";
        return std::nullopt;
    }
    if (!normal.has_filename() || normal.filename() == "." || normal.filename() == "..") {
        reason = "caminho sem nome de arquivo";
        return std::nullopt;
    }
    const fs::path root_path = fs::u8path(root);
    const fs::path folder = (root_path / normal).parent_path();
    // The folder's existing part, with its links followed, must still be inside the root:
    // a link inside the root may not carry files out of it. The file itself is replaced by
    // a rename, which never writes through a link.
    std::error_code error;
    const fs::path real_root = fs::weakly_canonical(fs::absolute(root_path, error), error);
    const fs::path real_folder = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error) {
        reason = "caminho inválido: " + system_error_text(error);
        return std::nullopt;
    }
    if (!lies_within(real_folder, real_root)) {
        reason = "caminho fora da pasta do lote (link simbólico)";
        return std::nullopt;
    }
    return BatchTarget{folder.u8string(), normal.filename().u8string()};
}

}  // namespace vozelim::cli
