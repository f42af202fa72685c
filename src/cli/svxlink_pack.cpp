#include "cli/svxlink_pack.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "audio/file_io.h"
#include "audio/wav_convert.h"
#include "cli/batch.h"
#include "cli/svxlink_data.h"
#include "common/text.h"
#include "session/request_builder.h"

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
    for (const BatchLine& line : parse_batch(content)) {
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
    for (const BatchLine& line : parse_batch(texts)) {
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
        for (const BatchLine& line : parse_batch(*operator_texts)) {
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

// Our clips with the operator's texts. Every line of their table that cannot be used is
// named first, and the run refused before anything is spoken: a misspelt clip name would
// otherwise leave our text in the voice unnoticed.
std::vector<PackClip> SvxlinkPackMode::_plan() const {
    const CliOptions& options = _run.options();
    std::optional<std::string> table;
    if (options.pack_texts)
        table = _run.read_text(*options.pack_texts);
    std::vector<TextProblem> problems;
    std::vector<PackClip> clips =
        plan_svxlink_pack(svxlink_data::clips_tsv.text(), svxlink_data::pt_BR_tsv.text(),
                          table ? std::optional<std::string_view>(*table) : std::nullopt, problems);
    for (const auto& problem : problems)
        _run.say(*options.pack_texts + ", linha " + std::to_string(problem.line) + ": " +
                 problem.name + ": " + problem.reason);
    if (!problems.empty())
        throw UsageError(std::to_string(problems.size()) +
                         (problems.size() == 1 ? " linha" : " linhas") + " de " +
                         *options.pack_texts + " sem clipe da voz");
    return clips;
}

int SvxlinkPackMode::run() {
    const CliOptions& options = _run.options();
    const std::vector<PackClip> clips = _plan();
    const QString given = QString::fromStdString(trim(*options.svxlink_pack));
    const fs::path language =
        fs::u8path(QDir::cleanPath(QDir::current().absoluteFilePath(given)).toStdString()) /
        kSvxlinkLanguage;
    const auto file_of = [&](const std::string& clip) {
        return QDir::toNativeSeparators(
                   QString::fromStdString((language / fs::u8path(clip + ".wav")).u8string()))
            .toStdString();
    };
    std::vector<const PackClip*> spoken;
    std::vector<const PackClip*> links;
    for (const auto& clip : clips)
        (clip.link ? links : spoken).push_back(&clip);

    const SaveOptions finish = _run.finish();
    const int svxlink_rate = _profile_by_key("svxlink").sample_rate;
    const auto item_at = [&](std::size_t index) {
        const PackClip& clip = *spoken[index];
        SaveOptions clip_options = finish;
        clip_options.edits.trim = clip.trim;
        clip_options.normalized_peak = peak_for_level(options.level_dbfs.value_or(kSvxlinkLevel));
        return BatchItem{static_cast<int>(index) + 1,
                         clip.name + ".wav",
                         _run.spoken(clip.text),
                         {SaveTarget{file_of(clip.name), svxlink_rate, clip_options}},
                         std::nullopt};
    };
    const int total = static_cast<int>(spoken.size() + links.size());
    const Console& console = _run.console();
    BatchReport report(console.err, console.err_is_terminal, total);
    BatchSummary summary;
    try {
        _run.start();
        _run.choose_voice();
        summary = _run.run_pipeline(spoken.size(), item_at, report);
    } catch (const Interrupted&) {
        report.interrupted();
        throw;
    }

    // The links once the clips they lead to are there (a copy needs its file).
    summary.total = total;
    int index = static_cast<int>(spoken.size());
    for (const PackClip* link : links) {
        const std::string final_path = file_of(*final_link_target(clips, *link));
        BatchResult result;
        // A file: whatever else stands at the clip's name (a folder, say) kept it from being
        // made.
        if (!fs::is_regular_file(fs::u8path(final_path))) {
            result.failed = true;
            result.reason = "link para um clipe que não foi gerado";
        } else if (const auto failure =
                       place_clip_link(file_of(link->name), *link->link + ".wav", final_path)) {
            result.failed = true;
            result.reason = "Não foi possível criar o link: " + *failure;
        } else {
            result.written.push_back(file_of(link->name));
        }
        summary.failed += result.failed ? 1 : 0;
        ++index;
        report.item_done(index, BatchItem{index, link->name + ".wav", {}, {}, std::nullopt},
                         result);
    }
    std::vector<std::string> link_folders;
    for (const PackClip* link : links) {
        const std::string folder = fs::u8path(file_of(link->name)).parent_path().u8string();
        if (std::find(link_folders.begin(), link_folders.end(), folder) == link_folders.end())
            link_folders.push_back(folder);
    }
    for (const auto& folder : link_folders)
        flush_folder(folder);  // the links are made whatever it says
    for (const auto& script : svxlink_data::event_scripts)
        write_file((language / "events.d" / script.file_name).u8string(), script.script->text());
    report.finish(summary);
    return summary.failed == 0 ? 0 : 1;
}

}  // namespace vozelim::cli
