#include "cli/svxlink_pack.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "cli/batch.h"
#include "common/text.h"

namespace vozelim::cli {
namespace {

namespace fs = std::filesystem;

std::runtime_error bad_data(const char* table, int line, const std::string& reason) {
    return std::runtime_error(std::string("Dados da voz do SVXLink inválidos (") + table +
                              ", linha " + std::to_string(line) + "): " + reason);
}

std::vector<PackClip> parse_clip_list(std::string_view content) {
    std::vector<PackClip> clips;
    std::map<std::string, std::size_t> seen;
    for (const BatchLine& line : parse_batch(content, true)) {
        if (line.error)
            throw bad_data("clips.tsv", line.number, *line.error);
        const std::size_t tab = line.text.find('\t');
        const std::string how = trim(std::string_view(line.text).substr(0, tab));
        const std::string target =
            tab == std::string::npos ? std::string() : trim(line.text.substr(tab + 1));
        PackClip clip;
        clip.name = line.path;
        if (how == "link") {
            if (target.empty())
                throw bad_data("clips.tsv", line.number, "link sem destino");
            clip.link = target;
        } else if (how == "trim+level") {
            clip.trim = true;
        } else if (how != "level") {
            throw bad_data("clips.tsv", line.number, "tratamento desconhecido: " + how);
        }
        if (!seen.emplace(clip.name, clips.size()).second)
            throw bad_data("clips.tsv", line.number, "clipe repetido: " + clip.name);
        clips.push_back(std::move(clip));
    }
    return clips;
}

// The clip a link names: its target taken from the link's context folder.
std::string linked_name(const PackClip& link) {
    const fs::path context = fs::u8path(link.name).parent_path();
    return (context / fs::u8path(*link.link)).lexically_normal().generic_u8string();
}

}  // namespace

std::vector<PackClip> plan_svxlink_pack(std::string_view clip_list, std::string_view texts,
                                        std::optional<std::string_view> operator_texts,
                                        std::vector<TextProblem>& problems) {
    std::vector<PackClip> clips = parse_clip_list(clip_list);
    std::map<std::string, PackClip*> by_name;
    for (auto& clip : clips)
        by_name[clip.name] = &clip;

    std::map<std::string, bool> has_text;
    for (const BatchLine& line : parse_batch(texts, true)) {
        if (line.error)
            throw bad_data("pt_BR.tsv", line.number, *line.error);
        const auto clip = by_name.find(line.path);
        if (clip == by_name.end() || clip->second->link)
            throw bad_data("pt_BR.tsv", line.number, "clipe sem áudio na lista: " + line.path);
        clip->second->text = line.text;
        has_text[line.path] = true;
    }
    for (const auto& clip : clips) {
        if (!clip.link && !has_text.count(clip.name))
            throw bad_data("pt_BR.tsv", 0, "clipe sem texto: " + clip.name);
        if (clip.link && !final_link_target(clips, clip))
            throw bad_data("clips.tsv", 0, "link sem clipe de destino: " + clip.name);
    }

    if (operator_texts) {
        for (const BatchLine& line : parse_batch(*operator_texts, true)) {
            std::string reason = line.error.value_or("");
            const auto clip = by_name.find(line.path);
            if (reason.empty() && clip == by_name.end())
                reason = "clipe desconhecido";
            else if (reason.empty() && clip->second->link)
                reason = "clipe sem áudio próprio (link para " + *clip->second->link + ")";
            if (!reason.empty())
                problems.push_back(TextProblem{line.number, line.path, reason});
            else
                clip->second->text = line.text;
        }
    }
    return clips;
}

std::optional<std::string> final_link_target(const std::vector<PackClip>& clips,
                                             const PackClip& link) {
    const PackClip* clip = &link;
    // A chain longer than the list has a loop.
    for (std::size_t hops = 0; hops <= clips.size(); ++hops) {
        if (!clip->link)
            return clip->name;
        const std::string name = linked_name(*clip);
        clip = nullptr;
        for (const auto& candidate : clips) {
            if (candidate.name == name) {
                clip = &candidate;
                break;
            }
        }
        if (clip == nullptr)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vozelim::cli
