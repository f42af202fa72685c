#pragma once

#include <windows.h>

#include <string>

namespace vozelim {

// Windows takes every text and path in UTF-16; the program keeps them in UTF-8.

// For texts shown, spoken or opened: invalid sequences become U+FFFD.
inline std::wstring to_wide_lenient(const std::string& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
    return wide;
}

// For file names, which must name exactly the file asked for: false when `text` is not
// valid UTF-8.
inline bool to_wide_strict(const std::string& text, std::wstring& out) {
    if (text.empty()) {
        out.clear();
        return true;
    }
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    out.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &out[0], length) ==
           length;
}

// Unpaired surrogates become U+FFFD.
inline std::string to_utf8(const wchar_t* wide) {
    if (wide == nullptr || *wide == L'\0')
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

}  // namespace vozelim
