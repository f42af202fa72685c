#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "audio/file_io.h"
#include "cli/svxlink_pack.h"

namespace vozelim::cli {

// A symbolic link made under a new name beside `link_path` and renamed over it, so that the
// name never goes missing; SVXLink's own packs hold links the same way.
std::optional<std::string> place_clip_link(const std::string& link_path, const std::string& target,
                                           const std::string&) {
    const std::string folder = std::filesystem::u8path(link_path).parent_path().u8string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp =
            folder + "/.vozelim-link-" + std::to_string(random()) + std::to_string(random());
        if (::symlink(target.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return std::generic_category().message(errno);
        }
        if (const std::error_code error = rename_over(temp, link_path)) {
            ::unlink(temp.c_str());
            return error.message();
        }
        return std::nullopt;
    }
    return std::generic_category().message(EEXIST);
}

}  // namespace vozelim::cli
