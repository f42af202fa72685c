/*
 * Reads files for the front end and turns read errors into std::runtime_error with a Portuguese
 * message. Text that is not valid UTF-8 is converted from Windows-1252. Dictionary problems are
 * prefixed with the path and line.
 */
#include "session/text_file.h"

#include <stdexcept>
#include <system_error>

#include "audio/file_io.h"
#include "common/system_error.h"
#include "common/text.h"

namespace vozelim {

std::string read_file(const std::string& path) {
    std::string content;
    if (const std::error_code error = read_whole_file(path, content))
        throw std::runtime_error("Não foi possível ler " + path + ": " + system_error_text(error));
    return content;
}

TextFile read_text_file(const std::string& path) {
    std::string bytes = read_file(path);
    if (is_valid_utf8(bytes))
        return {std::move(bytes), false};
    // One invalid sequence reinterprets the whole file, even if most of it was UTF-8.
    return {windows_1252_to_utf8(bytes), true};
}

DictionaryFile read_dictionary_file(const std::string& path) {
    TextFile file = read_text_file(path);
    DictionaryFile read;
    read.windows_1252 = file.windows_1252;
    std::vector<DictionaryProblem> problems;
    read.dictionary = PronunciationDictionary::parse(file.text, problems);
    for (const DictionaryProblem& problem : problems)
        read.problems.push_back(path + ", linha " + std::to_string(problem.line) + ": " +
                                problem.reason);
    return read;
}

}  // namespace vozelim
