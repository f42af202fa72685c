#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "audio/file_io.h"

namespace vozelim {

// A file's new content, written beside its destination under a temporary name, neither
// flushed nor in place yet, so that many can be put in place together (commit_files). Every
// file the program writes for the user goes this way. One dropped uncommitted is removed.
class StagedFile {
  public:
    // Starts the new content of `path` beside the file it replaces (a symbolic link is
    // followed to it, and stays). The new file takes the rights, owner and group of the one
    // it replaces (see set_rights), and stays private until then. Throws WriteError.
    static StagedFile beside(const std::string& path);

    StagedFile() = default;
    StagedFile(StagedFile&&) noexcept = default;
    StagedFile& operator=(StagedFile&&) noexcept;
    ~StagedFile();

    const std::string& path() const { return _path; }  // the destination as asked for
    bool empty() const { return _file == nullptr; }

    // Appends `size` bytes. Throws WriteError.
    void write(const void* data, std::size_t size);
    // The open stream, for a writer that also seeks or reads back what it wrote; what goes
    // wrong is reported by fail().
    std::FILE* stream() const { return _file.get(); }
    // Throws the WriteError of `error`, after dropping the file.
    [[noreturn]] void fail(const std::error_code& error);

  private:
    friend std::vector<std::string> commit_files(std::vector<StagedFile>& files);
    void _discard();

    std::string _path;
    std::string _target_path;  // `_path` with its symbolic links followed
    std::string _temp_path;
    FilePtr _file;
};

// Puts staged files in place so that each destination holds its old content or its new
// one whole at every instant: every file is flushed to disk, then renamed over its
// destination, then every folder they went into is flushed once. Returns, in order, an
// empty text for each file put in place and the failure (a WriteError's words) for each
// left as it was. Empties `files`.
std::vector<std::string> commit_files(std::vector<StagedFile>& files);

// Puts one staged file in place. Throws WriteError.
void commit_file(StagedFile file);

// Writes `path` whole, durably: staged beside it and put in place. Throws WriteError.
void write_file_durably(const std::string& path, const void* data, std::size_t size);

// Creates `path`'s folder and every missing folder above it. Throws WriteError.
void create_parent_folders(const std::string& path);

// "Não foi possível gravar {path}: {the error in the user's words}".
std::string write_failure(const std::string& path, const std::error_code& error);

}  // namespace vozelim
