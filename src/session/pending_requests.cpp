/*
 * Tracks synthesis requests sent to the worker until their answers arrive, each keyed by a fresh
 * UUID and holding the temporary WAV the worker writes into. submit_preview and submit_save create
 * or reuse that file, record it in _previews or _saves, then send the command; if the send throws,
 * the record is removed again. complete routes each event to the matching _answer overload, which
 * takes the record out, judges success and, for saves, converts the speech into every target.
 * Batch mode keeps up to 32 used files for reuse, and discard, discard_all and the destructor
 * remove the files still held.
 */
#include "session/pending_requests.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <type_traits>
#include <variant>

#include "audio/wav_convert.h"
#include "engines/frame/commands.h"

namespace vozelim {

std::optional<std::string> create_temp_wav(std::string folder) {
    // Created exclusively under a fresh name and kept: the worker writes into it.
    // An unusable TMPDIR gives an empty path, which must not become the root folder.
    if (folder.empty())
        folder = QDir::toNativeSeparators(QDir::tempPath()).toStdString();
    if (folder.empty())
        return std::nullopt;
    std::error_code error;
    // The error code is not inspected; only whether a file came back decides the result.
    NewFile made = create_unique_file(folder, "vozelim_", ".wav", true, error);
    if (!made.file)
        return std::nullopt;
    return made.path;
}

std::string new_request_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

bool file_exists(const std::string& path) {
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

std::optional<std::string> PendingRequests::submit_preview(frame::CommandSink& sink,
                                                           const SynthesisChoices& choices) {
    const auto temp_path = create_temp_wav(_temp_folder);
    if (!temp_path)
        return std::nullopt;
    const std::string request_id = new_request_id();
    // Recorded before sending, so that _send's failure path can find this record through the
    // request ID carried in the command.
    _previews[request_id] = PendingPreview{*temp_path, choices.provider};
    _send(sink, build_command(choices, Purpose::Preview, request_id, *temp_path));
    return request_id;
}

std::optional<std::string> PendingRequests::submit_save(frame::CommandSink& sink,
                                                        const SynthesisChoices& choices,
                                                        std::vector<SaveTarget> targets) {
    std::optional<std::string> temp_path;
    // In batch mode, a spare file left by an earlier save is reused instead of creating a new one;
    // the last file kept is taken first.
    if (_spare_temps.empty()) {
        temp_path = create_temp_wav(_temp_folder);
    } else {
        temp_path = std::move(_spare_temps.back());
        _spare_temps.pop_back();
    }
    if (!temp_path)
        return std::nullopt;
    // The command carries the highest rate among the targets, or 0 when there are none: targets at
    // 22050 and 48000 send 48000.
    int google_rate = 0;
    for (const auto& target : targets)
        google_rate = std::max(google_rate, target.target_rate);
    const std::string request_id = new_request_id();
    _saves[request_id] = PendingSave{std::move(targets), *temp_path, choices.provider};
    _send(sink,
          build_command(choices, Purpose::Save, request_id, *temp_path, google_rate, _batch_mode));
    return request_id;
}

void PendingRequests::_send(frame::CommandSink& sink, frame::WorkerCommand command) {
    // The ID is read before the command is moved into send, because the payload is out of reach
    // afterwards.
    const std::string request_id = frame::payload_request_id(command.payload).value_or("");
    try {
        frame::send(sink, std::move(command));
    } catch (...) {
        // Nothing will answer a command that never left: its record and file go.
        _forget(request_id);
        throw;
    }
}

// Looks in both maps, because the ID alone does not say which kind of request it was.
void PendingRequests::_forget(const std::string& request_id) {
    if (const auto save = _saves.find(request_id); save != _saves.end()) {
        remove_file_quietly(save->second.temp_path);
        _saves.erase(save);
    }
    if (const auto preview = _previews.find(request_id); preview != _previews.end()) {
        remove_file_quietly(preview->second.temp_path);
        _previews.erase(preview);
    }
}

namespace {

// Takes the record of `request_id` out of `records`, when it is there.
template <typename Records>
std::optional<typename Records::mapped_type> take(Records& records,
                                                  const std::optional<std::string>& request_id) {
    // An absent or unknown ID leaves the records untouched and returns nothing.
    std::optional<typename Records::mapped_type> record;
    if (request_id) {
        const auto found = records.find(*request_id);
        if (found != records.end()) {
            record = std::move(found->second);
            records.erase(found);
        }
    }
    return record;
}

}  // namespace

std::optional<Outcome> PendingRequests::complete(const engines::UiEvent& event) {
    return std::visit(
        [this](const auto& typed) -> std::optional<Outcome> {
            // Events that answer no request give no Outcome at all, which differs from an Outcome
            // whose matched flag is false.
            if constexpr (frame::kAnswersRequest<std::decay_t<decltype(typed)>>)
                return _answer(typed);
            else
                return std::nullopt;
        },
        event);
}

Outcome PendingRequests::_answer(const google::GooglePreviewEvent& event) {
    // `ok` is not looked at: the file tells.
    Outcome outcome;
    const auto preview = take(_previews, event.request_id);
    if (!preview)
        return outcome;
    outcome.matched = true;
    // Success rests only on the worker's file existing: a missing file sets failed but assigns no
    // status.
    if (!file_exists(event.temp_path)) {
        outcome.failed = true;
        return outcome;
    }
    outcome.play_path = event.temp_path;
    outcome.status = "OK";
    return outcome;
}

Outcome PendingRequests::_answer(const frame::SavedEvent& event) {
    Outcome outcome;
    if (const auto preview = take(_previews, event.request_id)) {
        outcome.matched = true;
        if (!event.ok) {
            // A refused request's file would otherwise stay in the temporary folder.
            remove_file_quietly(preview->temp_path);
            outcome.failed = true;
            outcome.status = event.error.value_or("Falha ao gerar áudio");
            return outcome;
        }
        outcome.play_path = event.temp_path;
        outcome.status = "OK";
        return outcome;
    }
    const auto save = take(_saves, event.request_id);
    // A saved event matching neither map still reports "OK", with matched left false.
    if (!save) {
        outcome.status = "OK";
        return outcome;
    }
    if (!event.ok) {
        remove_file_quietly(save->temp_path);
        outcome.matched = true;
        outcome.failed = true;
        outcome.status = event.error.value_or("Falha ao gerar WAV");
        return outcome;
    }
    return _finish_save(*save, event);
}

Outcome PendingRequests::_answer(const frame::ErrorEvent& event) {
    Outcome outcome;
    if (const auto save = take(_saves, event.request_id)) {
        outcome.matched = true;
        remove_file_quietly(save->temp_path);
    }
    if (const auto preview = take(_previews, event.request_id)) {
        outcome.matched = true;
        remove_file_quietly(preview->temp_path);
    }
    // failed and the status are set even when neither map held the ID, so an error with an unknown
    // ID still reports as a failure.
    outcome.failed = true;
    outcome.failure = event.failure;
    outcome.status = event.error.value_or("Erro");
    return outcome;
}

Outcome PendingRequests::_finish_save(const PendingSave& save, const frame::SavedEvent& event) {
    // The worker answers with the speech itself or with the file it wrote, which is the one
    // to convert and remove.
    const std::string& temp_path = event.temp_path;
    // Each target is converted from the in-memory samples when the event carries audio, and
    // otherwise from the worker's WAV at event.temp_path.
    const auto stage = [&](const SaveTarget& target) {
        if (event.audio)
            return stage_converted_samples(event.audio->samples, event.audio->sample_rate,
                                           target.dest_path, target.target_rate, target.options);
        return stage_converted_wav(temp_path, target.dest_path, target.target_rate, target.options);
    };
    Outcome outcome;
    outcome.matched = true;
    std::string done;
    try {
        // Staged targets are only prepared here and handed back in outcome.staged for
        // commit_staged; the others are committed at once. A throw stops the loop, so written
        // lists only the targets finished before it.
        for (const auto& target : save.targets) {
            if (target.options.staged)
                outcome.staged.push_back(stage(target));
            else
                commit_file(stage(target));
            outcome.written.push_back(target.dest_path);
            done += (done.empty() ? "" : ", ") + target.dest_path;
        }
        outcome.status = "Gerado: " + done;
    } catch (const WriteError& e) {
        // The conversion went well: what failed is the file, whose words say so.
        outcome.failed = true;
        outcome.status = e.what();
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.status = std::string("Falha ao converter: ") + e.what();
    } catch (...) {
        outcome.failed = true;
        outcome.status = "Falha ao converter: ";
    }
    // Enough for the requests a batch keeps with its worker.
    constexpr std::size_t kSpareTemps = 32;
    // Only the request's own temporary file is kept for reuse. The file is removed instead when
    // the worker reported another path, when 32 spare files are already held, or outside batch
    // mode.
    if (_batch_mode && temp_path == save.temp_path && _spare_temps.size() < kSpareTemps)
        _spare_temps.push_back(temp_path);
    else
        remove_file_quietly(temp_path);
    return outcome;
}

PendingRequests::~PendingRequests() {
    _drop_spare_temps();
}

void PendingRequests::set_batch_mode(bool on) {
    _batch_mode = on;
    // Leaving batch mode removes the spare files at once.
    if (!on)
        _drop_spare_temps();
}

void PendingRequests::_drop_spare_temps() {
    for (const auto& path : _spare_temps)
        remove_file_quietly(path);
    _spare_temps.clear();
}

// Gathers every staged file from all outcomes into one commit_files call, remembering each file's
// owner and path by position. failures is read in parallel with files, where an empty string means
// success. A failed file leaves its owner's written list, and only an owner not yet failed takes
// that failure as its status.
void commit_staged(const std::vector<Outcome*>& outcomes) {
    std::vector<StagedFile> files;
    std::vector<Outcome*> owners;
    std::vector<std::string> paths;
    for (Outcome* outcome : outcomes) {
        for (auto& file : outcome->staged) {
            paths.push_back(file.path());
            files.push_back(std::move(file));
            owners.push_back(outcome);
        }
        // staged is cleared after its files are moved out, so a second call finds nothing to
        // commit.
        outcome->staged.clear();
    }
    const std::vector<std::string> failures = commit_files(files);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (failures[i].empty())
            continue;
        auto& written = owners[i]->written;
        written.erase(std::remove(written.begin(), written.end(), paths[i]), written.end());
        if (!owners[i]->failed) {
            owners[i]->failed = true;
            owners[i]->status = failures[i];
        }
    }
}

// Once the maps are cleared, later answers for these IDs match no record.
void PendingRequests::discard_all() {
    _drop_spare_temps();
    for (const auto& entry : _saves)
        remove_file_quietly(entry.second.temp_path);
    for (const auto& entry : _previews)
        remove_file_quietly(entry.second.temp_path);
    _saves.clear();
    _previews.clear();
}

// Erases through the iterator that erase returns, so the loop stays valid while it removes this
// provider's entries from both maps.
void PendingRequests::discard(Provider provider) {
    const auto drop = [provider](auto& records) {
        for (auto it = records.begin(); it != records.end();) {
            if (it->second.provider == provider) {
                remove_file_quietly(it->second.temp_path);
                it = records.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(_saves);
    drop(_previews);
}

}  // namespace vozelim
