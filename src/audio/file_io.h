#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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

// A file made under a fresh name, open for writing.
struct NewFile {
    FilePtr file;
    std::string path;
};

// Calls `make` with paths in `folder` named `prefix`, 16 random hexadecimal digits and
// `suffix` until it makes something new there: `make` returns false and leaves errno set
// when it could not, and is tried again on another name only when errno is EEXIST. Returns
// the path made, or nothing with `error` set.
std::optional<std::string> make_under_fresh_name(
    const std::string& folder, const std::string& prefix, const std::string& suffix,
    const std::function<bool(const std::string& path)>& make, std::error_code& error);

// Makes a new, empty file in `folder` named `prefix`, 16 random hexadecimal digits and
// `suffix`, created exclusively (never by guessing a free name and opening it), private or
// not as create_exclusive() says. Returns no file and sets `error` when none can be made.
NewFile create_unique_file(const std::string& folder, const std::string& prefix,
                           const std::string& suffix, bool private_file, std::error_code& error);

// Removes the file at `path` when there is one; a clean-up step, whose failure is of no
// concern to the caller.
void remove_file_quietly(const std::string& path);

// Removes a file when it goes out of scope, however that happens, unless released first.
class ScopedRemoval {
  public:
    explicit ScopedRemoval(std::string path) : _path(std::move(path)) {}
    ~ScopedRemoval() { remove_file_quietly(_path); }
    ScopedRemoval(const ScopedRemoval&) = delete;
    ScopedRemoval& operator=(const ScopedRemoval&) = delete;

    // Keeps the file.
    void release() { _path.clear(); }

  private:
    std::string _path;
};

// Returns nullptr and leaves errno set on failure.
std::FILE* open_for_reading(const std::string& path);

// Reads the whole file at `path` into `content`. Bypasses the C library's streams, whose
// locks a thread that flushes them all (on an interrupt) would wait for while a read from
// a pipe blocks.
std::error_code read_whole_file(const std::string& path, std::string& content);

// Creates a new file for writing (and reading back); fails with errno EEXIST when one of that name
// already exists. A private file can be read by its owner alone (until set_rights says otherwise);
// any other gets what the platform gives new files (on POSIX 0666 less the umask). Returns nullptr
// and leaves errno set on failure.
std::FILE* create_exclusive(const std::string& path, bool private_file);

// Opens `path` for writing from its start, creating it when missing: a scratch file that
// this program alone uses, so it is never replaced by a rename nor flushed to disk. A new
// one can be read by its owner alone; an existing one keeps its rights. A symbolic link is
// not followed (POSIX). What it held beyond what is written is cut off by end_scratch().
// Returns nullptr and leaves errno set on failure.
std::FILE* open_scratch(const std::string& path);

// Ends the file at its current position, cutting off what lies beyond (a file written from
// open_scratch(), or one rewritten shorter in place).
std::error_code end_scratch(std::FILE* file);

// Moves the file's position to `offset` bytes from its start (also between reading and
// writing, which a stream needs).
std::error_code seek_to(std::FILE* file, std::uint64_t offset);

// What a replaced file keeps: its access rights, owner and group.
struct FileRights {
    unsigned permissions = 0;
    long long owner = -1;
    long long group = -1;
};

// The rights of the regular file at `path`, to be carried over to the file that replaces
// it; nothing when there is none, or when the platform keeps no rights of its own in the
// file (Windows: a file takes its folder's).
std::optional<FileRights> file_rights(const std::string& path);

// Gives the open file the rights that file_rights() read. The owner and group are given
// where the process may give them (as root, or the group to its own file when it belongs
// to that group) and otherwise left as they are: a user rewriting another's file in a
// folder of its own still gets the new content.
std::error_code set_rights(std::FILE* file, const FileRights& rights);

// Writes what is buffered for `file` through to the disk itself.
std::error_code flush_to_disk(std::FILE* file);

// The same rename, lasting only once flush_folder() has flushed the folder of `to`. Where a
// folder cannot be flushed (Windows), the rename itself writes through.
std::error_code rename_over(const std::string& from, const std::string& to);

// Writes the folder's entries (the renames made in it) through to the disk.
std::error_code flush_folder(const std::string& folder);

// Removes the file at `path` (not a folder).
std::error_code remove_file(const std::string& path);

}  // namespace vozelim
