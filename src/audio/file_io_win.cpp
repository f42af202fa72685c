#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/file_io.h"
#include "common/system_error.h"
#include "common/wide_text_win.h"

namespace vozelim {
namespace {

// The callers read errno, as for the C library's own functions.
int errno_for(DWORD error) {
    const int value = errno_for_system_error(static_cast<int>(error));
    return value != 0 ? value : EIO;
}

// As errno values, so that every platform words its failures the same way.
std::error_code windows_error(DWORD error) {
    return std::error_code(errno_for(error), std::generic_category());
}

// to_wide_strict for a path handed to the C runtime's callers, which read errno.
bool wide_path(const std::string& path, std::wstring& out) {
    if (!to_wide_strict(path, out)) {
        errno = EINVAL;
        return false;
    }
    return true;
}

}  // namespace

std::FILE* open_for_reading(const std::string& path) {
    std::wstring wide;
    if (!wide_path(path, wide)) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

std::error_code read_whole_file(const std::string& path, std::string& content) {
    std::wstring wide;
    if (!to_wide_strict(path, wide)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return windows_error(GetLastError());
    }
    content.clear();
    char buffer[65536];
    std::error_code result;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
            result = windows_error(GetLastError());
            break;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, n);
    }
    CloseHandle(handle);
    return result;
}

// The C runtime ignores the "x" of fopen's mode, so the exclusive create is the system's
// own. Files take their folder's access rights on Windows, private or not.
std::FILE* create_exclusive(const std::string& path, bool) {
    std::wstring wide;
    if (!wide_path(path, wide)) {
        return nullptr;
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_for(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);  // closes the handle too
        DeleteFileW(wide.c_str());
        errno = error;
    }
    return file;
}

std::FILE* open_scratch(const std::string& path) {
    std::wstring wide;
    if (!wide_path(path, wide)) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"w+b");
}

std::error_code end_scratch(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    const __int64 written = _ftelli64(file);
    if (written < 0 || _chsize_s(_fileno(file), written) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    return {};
}

std::error_code seek_to(std::FILE* file, std::uint64_t offset) {
    if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    return {};
}

std::optional<FileRights> file_rights(const std::string&) {
    return std::nullopt;
}

std::error_code set_rights(std::FILE*, const FileRights&) {
    return {};
}

std::error_code flush_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        return windows_error(GetLastError());
    }
    return {};
}

std::error_code rename_over(const std::string& from, const std::string& to) {
    std::wstring wide_from;
    std::wstring wide_to;
    if (!to_wide_strict(from, wide_from) || !to_wide_strict(to, wide_to)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Write-through: the call returns once the new name is on the disk, as no folder can
    // be flushed here.
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        // Windows refuses a folder in the way as "access denied"; say what is really there.
        const DWORD attributes = GetFileAttributesW(wide_to.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return std::make_error_code(std::errc::is_a_directory);
        }
        return windows_error(error);
    }
    return {};
}

std::error_code flush_folder(const std::string&) {
    return {};
}

std::error_code remove_file(const std::string& path) {
    std::wstring wide;
    if (!to_wide_strict(path, wide)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (!DeleteFileW(wide.c_str())) {
        return windows_error(GetLastError());
    }
    return {};
}

}  // namespace vozelim
