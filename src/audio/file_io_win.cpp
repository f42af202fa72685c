#include "audio/file_io.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace vozelim {
namespace {

// The narrow CRT functions would read the path in the ANSI code page; Windows takes
// every name in UTF-16.
bool to_utf16(const std::string& utf8, std::wstring& out) {
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                               static_cast<int>(utf8.size()), &out[0], length) == length;
}

std::FILE* open_utf8(const std::string& path, const wchar_t* mode) {
    std::wstring wide;
    if (!to_utf16(path, wide)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(wide.c_str(), mode);
}

}  // namespace

std::FILE* open_for_reading(const std::string& path) {
    return open_utf8(path, L"rb");
}

std::FILE* create_exclusive(const std::string& path) {
    return open_utf8(path, L"wbx");
}

}  // namespace vozelim
