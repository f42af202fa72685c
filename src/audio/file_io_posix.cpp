#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "audio/file_io.h"

// POSIX paths are bytes, so UTF-8 passes through unchanged.

namespace vozelim {
namespace {

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// A stream over a descriptor from open(2); a new file is removed again when that fails.
std::FILE* stream_for(int fd, const std::string& path, bool remove_on_failure) {
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        if (remove_on_failure) {
            ::unlink(path.c_str());
        }
        errno = error;
    }
    return file;
}

}  // namespace

std::FILE* open_for_reading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

std::error_code read_whole_file(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    content.clear();
    char buffer[65536];
    std::error_code result;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result = last_error();
            break;
        }
    }
    ::close(fd);
    return result;
}

std::FILE* create_exclusive(const std::string& path, bool private_file) {
    return stream_for(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                             private_file ? S_IRUSR | S_IWUSR : 0666),
                      path, true);
}

std::FILE* open_scratch(const std::string& path) {
    // Not truncated here: ext4 takes a file truncated to nothing for one being replaced and
    // writes it to disk as soon as it is closed, where a scratch file, emptied or used again,
    // is removed or written over long before any of it needs to reach the disk.
    return stream_for(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR), path,
        false);
}

std::error_code end_scratch(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return last_error();
    }
    const off_t written = ::ftello(file);
    struct stat info {};
    if (written < 0 || ::fstat(::fileno(file), &info) != 0 ||
        (info.st_size > written && ::ftruncate(::fileno(file), written) != 0)) {
        return last_error();
    }
    return {};
}

std::error_code seek_to(std::FILE* file, std::uint64_t offset) {
    if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return last_error();
    }
    return {};
}

std::optional<FileRights> file_rights(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileRights{static_cast<unsigned>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

std::error_code set_rights(std::FILE* file, const FileRights& rights) {
    const int fd = ::fileno(file);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return last_error();
    }
    const auto owner = static_cast<uid_t>(rights.owner);
    const auto group = static_cast<gid_t>(rights.group);
    // Before the mode: changing the owner clears the set-user-ID and set-group-ID bits.
    if (info.st_uid != owner || info.st_gid != group) {
        if (::fchown(fd, owner, group) != 0) {
            if (errno != EPERM) {
                return last_error();
            }
            // Not root: the group alone may still be ours to give.
            if (info.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0 &&
                errno != EPERM) {
                return last_error();
            }
        }
    }
    if (::fchmod(fd, static_cast<mode_t>(rights.permissions)) != 0) {
        return last_error();
    }
    return {};
}

std::error_code flush_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        return last_error();
    }
    return {};
}

std::error_code rename_over(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    return {};
}

std::error_code flush_folder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    std::error_code result;
    // Some file systems cannot flush a folder; the renames have been made all the same.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        result = last_error();
    }
    ::close(fd);
    return result;
}

std::error_code remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return last_error();
    }
    return {};
}

}  // namespace vozelim
