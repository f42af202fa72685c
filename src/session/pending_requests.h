#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/file_io.h"
#include "audio/wav_convert.h"
#include "audio/wav_io.h"
#include "engines/frame/worker.h"
#include "engines/ui_event.h"
#include "session/provider.h"
#include "session/request_builder.h"

namespace vozelim {

// How one destination file is finished: the profile conversion's choices (resampling
// method, radio filter, normalisation and its level, trimming and added silence),
// normalised to 32111 unless told otherwise, as the window starts.
struct SaveOptions : ConversionOptions {
    SaveOptions() { normalize = true; }
    // The file is left staged in the outcome (Outcome::staged) for the front end to put in
    // place together with others (commit_staged), instead of at once.
    bool staged = false;
};

// One file a save writes: the synthesis is converted to `target_rate` into `dest_path`.
struct SaveTarget {
    std::string dest_path;
    int target_rate = 0;
    SaveOptions options;
};

// An outstanding save, keyed by request id: one synthesis into `temp_path`, finished into
// every target in order.
struct PendingSave {
    std::vector<SaveTarget> targets;
    std::string temp_path;
    Provider provider = Provider::Local;
};

// An outstanding preview, keyed by request id.
struct PendingPreview {
    std::string temp_path;
    Provider provider = Provider::Local;
};

// What answering a request came to, for the front end to show.
struct Outcome {
    // Whether the event answered a recorded request.
    bool matched = false;
    // Whether the request failed (refused, failed or not converted), and whether the
    // service only refused it for now.
    bool failed = false;
    frame::FailureKind failure = frame::FailureKind::Other;
    // The status text; nothing when the status line keeps its text.
    std::optional<std::string> status;
    // A preview to play (and to remove later); empty when there is none. The file may
    // have vanished meanwhile.
    std::string play_path;
    // The destination files written, in target order.
    std::vector<std::string> written;
    // Those of them still staged beside their destinations (SaveOptions::staged).
    std::vector<StagedFile> staged;
};

// Puts in place together the files that `outcomes` left staged (commit_files); an outcome
// whose file could not be put in place becomes a failure, with the reason as its status.
void commit_staged(const std::vector<Outcome*>& outcomes);

// The outstanding previews and saves, and the temporary files they own.
class PendingRequests {
  public:
    PendingRequests() = default;
    ~PendingRequests();
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    // Creates the temporary WAV, records the request and submits its command to `sink`
    // (the worker of `choices.provider`). Returns the request id, or nothing when no
    // temporary file could be made (then nothing is recorded or sent).
    std::optional<std::string> submit_preview(frame::CommandSink& sink,
                                              const SynthesisChoices& choices);
    // As submit_preview, for a save into each of `targets` (at least one). Google is asked
    // for the highest target rate.
    std::optional<std::string> submit_save(frame::CommandSink& sink,
                                           const SynthesisChoices& choices,
                                           std::vector<SaveTarget> targets);

    // Answers a request from a "saved", "google_preview" or "error" event: takes its record
    // out, converts a save into its targets (convert_wav_pcm16_mono), removes temporary
    // files. Nothing for events of other types. Every answer releases a busy front end.
    std::optional<Outcome> complete(const engines::UiEvent& event);

    // While on (a batch), the temporary file of a save that has been finished is kept (a few
    // at a time) and written over by the next save instead of a new one, and the local
    // engine is asked to hand its speech over in memory, where it can, instead of writing it
    // there at all: making, writing and removing a file for every text costs the file system
    // more than a short synthesis. Turning it off removes the kept files.
    void set_batch_mode(bool on);

    // Where the requests' temporary files are made from now on; empty (as at first) for the
    // system's temporary folder.
    void set_temp_folder(std::string folder) { _temp_folder = std::move(folder); }

    // Forgets every outstanding request and removes its temporary file (closing down), and
    // the kept ones.
    void discard_all();
    // The same for the requests sent to one provider (its worker has stopped).
    void discard(Provider provider);

    const std::map<std::string, PendingSave>& saves() const { return _saves; }
    const std::map<std::string, PendingPreview>& previews() const { return _previews; }
    bool empty() const { return _saves.empty() && _previews.empty(); }

  private:
    void _send(frame::CommandSink& sink, frame::WorkerCommand command);
    void _forget(const std::string& request_id);
    Outcome _answer(const google::GooglePreviewEvent& event);
    Outcome _answer(const frame::SavedEvent& event);
    Outcome _answer(const frame::ErrorEvent& event);
    Outcome _finish_save(const PendingSave& save, const frame::SavedEvent& event);
    void _drop_spare_temps();

    std::map<std::string, PendingSave> _saves;
    std::map<std::string, PendingPreview> _previews;
    bool _batch_mode = false;
    std::vector<std::string> _spare_temps;
    std::string _temp_folder;
};

// A new, empty, uniquely named ".wav" file in `folder`, or in the system's temporary folder
// when it is empty; closed and kept. Nothing when none can be made (also when the
// temporary folder is unusable).
std::optional<std::string> create_temp_wav(std::string folder = {});

// The 36-character text form of a new random UUID.
std::string new_request_id();

bool file_exists(const std::string& path);

}  // namespace vozelim
