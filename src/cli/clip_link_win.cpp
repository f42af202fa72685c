#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/file_io.h"
#include "cli/svxlink_pack.h"
#include "common/system_error.h"

namespace vozelim::cli {

// Symbolic links need a privilege that most Windows accounts lack: a copy of the file the
// link leads to stands in for it, written beside the link's name, flushed and renamed over
// it as every destination file is.
std::optional<std::string> place_clip_link(const std::string& link_path, const std::string&,
                                           const std::string& final_path) {
    std::string bytes;
    if (const std::error_code error = read_whole_file(final_path, bytes))
        return system_error_text(error);

    const std::string folder = std::filesystem::u8path(link_path).parent_path().u8string();
    std::error_code error;
    NewFile copy = create_unique_file(folder, ".vozelim-link-", "", false, error);
    if (!copy.file)
        return system_error_text(error);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), copy.file.get()) != bytes.size())
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    if (!error)
        error = flush_to_disk(copy.file.get());
    if (std::fclose(copy.file.release()) != 0 && !error)
        error = std::error_code(EIO, std::generic_category());
    if (!error)
        error = rename_over(copy.path, link_path);
    if (error) {
        remove_file_quietly(copy.path);
        return system_error_text(error);
    }
    return std::nullopt;
}

}  // namespace vozelim::cli
