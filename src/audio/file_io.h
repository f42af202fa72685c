#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace vozelim {

// File access by UTF-8 path (the platform's own path encoding is handled here), and the
// steps of replacing a file safely; one implementation per platform.

// Closes the file when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Returns nullptr and leaves errno set on failure.
std::FILE* open_for_reading(const std::string& path);

// Creates a new file for writing; fails with errno EEXIST when one of that name already
// exists. A private file can be read by its owner alone (until set_permissions says
// otherwise); any other gets what the platform gives new files (on POSIX 0666 less the
// umask). Returns nullptr and leaves errno set on failure.
std::FILE* create_exclusive(const std::string& path, bool private_file);

// Opens `path` for writing from its start, creating it when missing: a scratch file that
// this program alone uses, so it is never replaced by a rename nor flushed to disk. A new
// one can be read by its owner alone; an existing one keeps its rights. A symbolic link is
// not followed (POSIX). What it held beyond what is written is cut off by end_scratch().
// Returns nullptr and leaves errno set on failure.
std::FILE* open_scratch(const std::string& path);

// Ends a file written from open_scratch() at what has been written.
std::error_code end_scratch(std::FILE* file);

// The access rights of the regular file at `path`, to be carried over to the file that
// replaces it; nothing when there is none, or when the platform keeps no rights of its own
// in the file.
std::optional<unsigned> file_permissions(const std::string& path);

// Gives the open file the rights that file_permissions() read.
std::error_code set_permissions(std::FILE* file, unsigned permissions);

// Writes what is buffered for `file` through to the disk itself.
std::error_code flush_to_disk(std::FILE* file);

// Renames the closed file `from` over `to`, in the same folder, so that the rename itself
// survives a power cut once this returns.
std::error_code replace_file(const std::string& from, const std::string& to);

// The same rename, lasting only once flush_folder() has flushed the folder of `to`. Where a
// folder cannot be flushed (Windows), the rename itself writes through.
std::error_code rename_over(const std::string& from, const std::string& to);

// Writes the folder's entries (the renames made in it) through to the disk.
std::error_code flush_folder(const std::string& folder);

}  // namespace vozelim
