#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "audio/file_io.h"
#include "cli/svxlink_pack.h"

namespace vozelim::cli {

// Symbolic links need a privilege that most Windows accounts lack: a copy of the file the
// link leads to stands in for it, written beside the link's name, flushed and renamed over
// it as every destination file is.
std::optional<std::string> place_clip_link(const std::string& link_path, const std::string&,
                                           const std::string& final_path) {
    std::FILE* source = open_for_reading(final_path);
    if (source == nullptr)
        return std::generic_category().message(errno);
    std::vector<char> bytes;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, source)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool read_failed = std::ferror(source) != 0;
    std::fclose(source);
    if (read_failed)
        return std::generic_category().message(EIO);

    const std::string folder = std::filesystem::u8path(link_path).parent_path().u8string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp =
            folder + "/.vozelim-link-" + std::to_string(random()) + std::to_string(random());
        std::FILE* copy = create_exclusive(temp, false);
        if (copy == nullptr) {
            if (errno == EEXIST)
                continue;
            return std::generic_category().message(errno);
        }
        std::error_code error;
        if (std::fwrite(bytes.data(), 1, bytes.size(), copy) != bytes.size())
            error = std::error_code(EIO, std::generic_category());
        if (!error)
            error = flush_to_disk(copy);
        if (std::fclose(copy) != 0 && !error)
            error = std::error_code(EIO, std::generic_category());
        if (!error)
            error = rename_over(temp, link_path);
        if (error) {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::u8path(temp), ignored);
            return error.message();
        }
        return std::nullopt;
    }
    return std::generic_category().message(EEXIST);
}

}  // namespace vozelim::cli
