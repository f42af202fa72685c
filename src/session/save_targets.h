#pragma once

#include <string>
#include <vector>

#include "common/audio_profile.h"
#include "session/pending_requests.h"

namespace vozelim {

// The file a save with `profile` writes: build_dest_path(folder, filename) at the
// profile's rate.
SaveTarget profile_target(const std::string& folder, const std::string& filename,
                          const AudioProfile& profile, const SaveOptions& options);

// The files of the presets `keys` ("echolink", "svxlink"), in that order: each
// preset_file_name(filename, key) below `folder`, at the rate of the profile `key`.
std::vector<SaveTarget> preset_targets(const std::string& folder, const std::string& filename,
                                       const std::vector<std::string>& keys,
                                       const SaveOptions& options);

}  // namespace vozelim
