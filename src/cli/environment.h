#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engines/edge/edge_tts_worker.h"
#include "engines/google/google_tts_worker.h"
#include "session/text_file.h"

namespace vozelim::cli {

// The Google service, or the one VOZELIM_GOOGLE_URL names (a proxy, a test's stand-in).
google::GoogleSettings google_settings_from_environment();

// The Edge service, or the one VOZELIM_EDGE_URL names: its voice list over http(s) and its
// synthesis over ws(s) at the same address.
edge::EdgeWorkerOptions edge_options_from_environment();

// The Google API key: the first line of `key_file` when given, else VOZELIM_GOOGLE_API_KEY;
// trimmed. Nothing when neither holds one. Throws std::runtime_error, naming the file but
// never its content, when the file cannot be read.
std::optional<std::string> google_api_key(const std::optional<std::string>& key_file);

// The pause before a batch first sends again a request that a busy service refused (the
// next ones are twice and four times as long): one second, or as many milliseconds as
// VOZELIM_TEST_RETRY_MS says. That variable is a hook for the tests alone, which must not
// wait seconds for a stand-in service.
std::chrono::milliseconds retry_delay_from_environment();

// Whether the pauses before sending a refused request again are exactly those asked for:
// only while VOZELIM_TEST_RETRY_MS sets them, for the tests; otherwise each is drawn at
// random around its length, so that clients refused together do not all come back at once.
bool exact_retry_delays();

// Why nothing can be written in `folder` (made when missing): a megabyte is written there
// through to the disk and removed again. Nothing when it can be.
std::optional<std::string> unwritable_folder(const std::string& folder);

// Writes a whole file durably, as every file the program writes (see StagedFile), making
// its folders. Throws std::runtime_error with a Portuguese description.
void write_file(const std::string& path, std::string_view content);

// Reads standard input to its end.
std::string read_standard_input();

// A folder of this run's own inside the system's temporary folder, given as the temporary
// folder to everything that makes temporary files (the requests' and the Edge worker's
// alike). Removing it with whatever it holds leaves nothing behind, even when a run is
// interrupted while a worker is writing.
class PrivateTempFolder {
  public:
    // Throws std::runtime_error when it cannot be made.
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& path() const { return _path; }
    // Removes the folder and its content; a file a worker is just writing is waited for a
    // little.
    void remove();

  private:
    std::string _path;
};

}  // namespace vozelim::cli
