/*
 * Makes things under fresh names of 16 random hexadecimal digits, letting a caller's `make` claim
 * each name and retrying only while the name already exists, for up to 100 tries.
 * create_unique_file uses this to create an exclusive file and keep both its stream and its path.
 */
#include "audio/file_io.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>

namespace vozelim {
namespace {

constexpr int kUniqueNameAttempts = 100;

std::string random_hex() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> any;
    static const char digits[] = "0123456789abcdef";
    std::uint64_t bits = any(device);
    std::string hex(16, '0');
    for (char& c : hex) {
        c = digits[bits & 15];
        bits >>= 4;
    }
    return hex;
}

}  // namespace

std::optional<std::string> make_under_fresh_name(
    const std::string& folder, const std::string& prefix, const std::string& suffix,
    const std::function<bool(const std::string& path)>& make, std::error_code& error) {
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        std::string path = (std::filesystem::u8path(folder) /
                            std::filesystem::u8path(prefix + random_hex() + suffix))
                               .u8string();
        // Cleared so that an errno left over from earlier is not read as this attempt's. A `make`
        // that fails without setting errno ends the loop.
        errno = 0;
        if (make(path)) {
            error.clear();
            return path;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    // Errno is still EEXIST when all 100 names clash. A failure that left errno at zero is also
    // reported as EEXIST.
    error = std::error_code(errno != 0 ? errno : EEXIST, std::generic_category());
    return std::nullopt;
}

NewFile create_unique_file(const std::string& folder, const std::string& prefix,
                           const std::string& suffix, bool private_file, std::error_code& error) {
    NewFile made;
    const auto path = make_under_fresh_name(
        folder, prefix, suffix,
        [&](const std::string& candidate) {
            made.file.reset(create_exclusive(candidate, private_file));
            return made.file != nullptr;
        },
        error);
    if (path) {
        // On failure the path stays empty and the file stays null.
        made.path = *path;
    }
    return made;
}

void remove_file_quietly(const std::string& path) {
    // An empty path, as a released ScopedRemoval leaves, means there is nothing to remove.
    if (!path.empty()) {
        (void)remove_file(path);
    }
}

}  // namespace vozelim
