#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audio/file_io.h"
#include "cli/svxlink_pack.h"
#include "common/system_error.h"

namespace vozelim::cli {

// A symbolic link made under a new name beside `link_path` and renamed over it, so that the
// name never goes missing; SVXLink's own packs hold links the same way.
std::optional<std::string> place_clip_link(const std::string& link_path, const std::string& target,
                                           const std::string&) {
    const std::string folder = std::filesystem::u8path(link_path).parent_path().u8string();
    std::error_code error;
    const auto temp = make_under_fresh_name(
        folder, ".vozelim-link-", "",
        [&](const std::string& path) { return ::symlink(target.c_str(), path.c_str()) == 0; },
        error);
    if (!temp)
        return system_error_text(error);
    if ((error = rename_over(*temp, link_path))) {
        remove_file_quietly(*temp);
        return system_error_text(error);
    }
    return std::nullopt;
}

}  // namespace vozelim::cli
