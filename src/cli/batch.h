#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim::cli {

// One non-empty line of a batch file: PATH<TAB>TEXT.
struct BatchLine {
    int number = 0;  // 1 for the file's first line
    std::string path;
    std::string text;                  // trimmed
    std::optional<std::string> error;  // why the line cannot be used, when it cannot
};

// The non-empty lines of a batch file's content (UTF-8; a leading byte-order mark and
// CR-LF line ends are accepted). Lines whose first character is "#" are comments.
std::vector<BatchLine> parse_batch(std::string_view content);

// Where a batch line's file goes: a folder below the batch's root, and a file name.
struct BatchTarget {
    std::string folder;  // the root joined with the path's folders
    std::string name;    // the path's last component
};

// Splits `path` into the folder below `root` and the file name. Refuses, with the reason,
// a path that is absolute, climbs out of `root` with "..", or whose folder leads out of
// `root` through a symbolic link.
std::optional<BatchTarget> contain_batch_path(const std::string& root, const std::string& path,
                                              std::string& reason);

}  // namespace vozelim::cli
