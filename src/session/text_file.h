#pragma once

#include <string>
#include <vector>

#include "session/pronunciation_dictionary.h"

namespace vozelim {

// Reads a whole file as bytes. Throws std::runtime_error with a Portuguese description.
std::string read_file(const std::string& path);

// A text file's content as UTF-8.
struct TextFile {
    std::string text;
    // The file was not valid UTF-8 and was read as Windows-1252, as older Windows editors in
    // Brazil save text.
    bool windows_1252 = false;
};

// Reads a text file: as UTF-8 when it is valid UTF-8, otherwise as Windows-1252. Throws as
// read_file.
TextFile read_text_file(const std::string& path);

// A dictionary file, read as read_text_file reads text.
struct DictionaryFile {
    PronunciationDictionary dictionary;
    bool windows_1252 = false;
    // Each line that cannot be used, as "{path}, linha {n}: {reason}".
    std::vector<std::string> problems;
};

// Throws std::runtime_error with a Portuguese description when the file cannot be read.
DictionaryFile read_dictionary_file(const std::string& path);

}  // namespace vozelim
