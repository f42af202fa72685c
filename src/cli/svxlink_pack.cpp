#include "cli/svxlink_pack.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "audio/file_io.h"
#include "audio/wav_convert.h"
#include "audio/wav_io.h"
#include "cli/batch.h"
#include "cli/pack_index.h"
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

namespace {

// Every choice besides the text and the voice that shapes a clip's file; a change to any of
// them makes every clip again.
std::string settings_description(const SaveOptions& options, const CliOptions& cli, int rate) {
    std::ostringstream out;
    out << "rate=" << rate << ";speed=" << cli.rate << ";volume=" << cli.volume
        << ";language=" << cli.language << ";resampling=" << static_cast<int>(options.method)
        << ";filter=" << options.radio_filter << ";normalize=" << options.normalize
        << ";peak=" << options.normalized_peak << ";format=1";
    return out.str();
}

// Whether the file is there and reads as a whole WAV.
bool whole_wav(const std::string& path) {
    std::string bytes;
    if (read_whole_file(path, bytes))
        return false;
    try {
        parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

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

    SaveOptions finish = _run.finish();
    finish.normalized_peak = peak_for_level(options.level_dbfs.value_or(kSvxlinkLevel));
    const int svxlink_rate = _profile_by_key("svxlink").sample_rate;
    const Console& console = _run.console();
    std::optional<BatchReport> report;
    BatchSummary summary;
    const std::string index_path = (language / kPackIndexName).u8string();
    // The index: what vouches for the clips kept and for each clip made so far, by clip.
    // Written from the committer's thread as groups are put in place.
    std::map<std::string, IndexEntry> index;
    std::mutex index_mutex;
    // The default voice the index records: this run's when it named none, else an earlier
    // run's, kept for the next run that names none.
    std::optional<DefaultVoice> default_voice;
    const auto write_index = [&] {
        std::vector<IndexEntry> entries;
        {
            const std::lock_guard<std::mutex> lock(index_mutex);
            for (const PackClip* clip : spoken)
                if (const auto entry = index.find(clip->name); entry != index.end())
                    entries.push_back(entry->second);
        }
        write_file(index_path, pack_index_text(entries, default_voice));
    };
    std::vector<const PackClip*> todo;
    // The text each clip's voice is given, by clip.
    std::map<std::string, std::string> said;
    std::string voice;
    std::string settings;
    // The clip list's own treatment of a clip counts among its settings.
    const auto digest_of = [&](const PackClip& clip) {
        return settings_digest(settings + (clip.trim ? ";trim" : ""));
    };
    try {
        _run.start();
        // A clip is kept only when its index line says it was made as it would be now and
        // its file is whole; everything else is made.
        std::map<std::string, IndexEntry> recorded;
        std::string old_index;
        if (!options.remake && !read_whole_file(index_path, old_index)) {
            recorded = parse_pack_index(old_index);
            default_voice = pack_index_default_voice(old_index);
        }
        // The default an earlier run took is taken again without the list; should a clip
        // fail, the service is asked whether it still has the voice.
        if (!default_voice ||
            !_run.take_earlier_default(default_voice->language, default_voice->voice))
            _run.choose_voice();
        voice = _run.voice_name();
        if (!options.voice)
            default_voice = DefaultVoice{_run.choices().language_code, voice};
        settings = settings_description(finish, options, svxlink_rate);
        for (const PackClip* clip : spoken) {
            said[clip->name] = _run.spoken(clip->text);
            const IndexEntry expected{clip->name, said[clip->name], voice, digest_of(*clip)};
            const auto entry = recorded.find(clip->name);
            if (entry != recorded.end() && entry->second == expected &&
                whole_wav(file_of(clip->name)))
                index.emplace(clip->name, expected);
            else
                todo.push_back(clip);
        }
        if (!todo.empty())
            if (const auto words = unwritable_folder(language.u8string()))
                throw Failure(*words);
        if (todo.size() < spoken.size())
            _run.say("Pacote: " + std::to_string(spoken.size() - todo.size()) + " de " +
                     std::to_string(spoken.size()) + " clipes já em dia; " +
                     std::to_string(todo.size()) + " a gerar");
        report.emplace(console.err, console.err_is_terminal,
                       static_cast<int>(todo.size() + links.size()), _run.options().provider,
                       ItemNaming::ByName);
        const auto item_at = [&](std::size_t index_in_todo) {
            const PackClip& clip = *todo[index_in_todo];
            SaveOptions clip_options = finish;
            clip_options.edits.trim = clip.trim;
            return BatchItem{static_cast<int>(index_in_todo) + 1,
                             clip.name + ".wav",
                             said.at(clip.name),
                             {SaveTarget{file_of(clip.name), svxlink_rate, clip_options}},
                             std::nullopt};
        };
        summary = _run.run_pipeline(
            todo.size(), item_at, *report, [&] { write_index(); },
            [&](const BatchItem& item, const BatchResult& result) {
                if (result.failed)
                    return;
                const PackClip& clip = *todo[static_cast<std::size_t>(item.number) - 1];
                const std::lock_guard<std::mutex> lock(index_mutex);
                index[clip.name] =
                    IndexEntry{clip.name, said.at(clip.name), voice, digest_of(clip)};
            },
            // Before the first clip is replaced, the index stops vouching for every clip
            // about to be made again: a run stopped in between never leaves a line that
            // vouches for a file it no longer describes.
            [&, written = false]() mutable {
                if (!written)
                    write_index();
                written = true;
            });
    } catch (const Interrupted&) {
        if (report)
            report->interrupted();
        throw;
    }

    // The links once the clips they lead to are there (a copy needs its file).
    const int total = static_cast<int>(todo.size() + links.size());
    summary.total = total;
    int index_shown = static_cast<int>(todo.size());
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
        ++index_shown;
        report->item_done(
            index_shown, BatchItem{index_shown, link->name + ".wav", {}, {}, std::nullopt}, result);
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
    report->finish(summary);
    return summary.failed == 0 ? 0 : 1;
}

}  // namespace vozelim::cli
