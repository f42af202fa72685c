/*
 * Builds the files a save writes, each pairing a destination path with a sample rate and the
 * caller's options. Preset saves suffix each key to the file name and then resolve it through
 * profile_target.
 */
#include "session/save_targets.h"

#include "session/request_builder.h"

namespace vozelim {

SaveTarget profile_target(const std::string& folder, const std::string& filename,
                          const AudioProfile& profile, const SaveOptions& options) {
    return SaveTarget{build_dest_path(folder, filename), profile.sample_rate, options};
}

std::vector<SaveTarget> preset_targets(const std::string& folder, const std::string& filename,
                                       const std::vector<std::string>& keys,
                                       const SaveOptions& options) {
    std::vector<SaveTarget> targets;
    for (const auto& key : keys)
        targets.push_back(
            profile_target(folder, preset_file_name(filename, key), _profile_by_key(key), options));
    return targets;
}

}  // namespace vozelim
