/*
 * Files are written through a temporary file created beside the file they replace, after any
 * symbolic links are followed, so that a reader sees the old content or the new one and never a
 * half-written file. StagedFile::beside() creates it, write() appends to it, and commit_files()
 * flushes and closes each file, renames it over its target and then flushes each affected folder,
 * returning one message per file, empty on success. A staged file that fails, is overwritten by a
 * move or is destroyed uncommitted has its temporary file removed.
 */
#include "audio/staged_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/system_error.h"

namespace vozelim {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;

// A failed call does not always set errno, so EIO stands in when errno is 0; callers clear errno
// before the call.
std::error_code errno_error(int fallback = EIO) {
    return std::error_code(errno != 0 ? errno : fallback, std::generic_category());
}

// The file that writing to `path` replaces: a symbolic link is followed to the file it
// names, which is replaced while the link stays.
fs::path write_target(const std::string& path) {
    fs::path target = fs::u8path(path);
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code error;
        // The status error is ignored: a target that does not exist yet is not a link and is
        // returned as it is.
        if (!fs::is_symlink(fs::symlink_status(target, error))) {
            return target;
        }
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            throw WriteError(write_failure(path, error));
        }
        // A relative link is taken from the link's own folder: with a/out.wav linking to
        // ../b/x.wav, the target becomes a/../b/x.wav.
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    throw WriteError(
        write_failure(path, std::make_error_code(std::errc::too_many_symbolic_link_levels)));
}

}  // namespace

std::string write_failure(const std::string& path, const std::error_code& error) {
    return "Não foi possível gravar " + path + ": " + system_error_text(error);
}

StagedFile StagedFile::beside(const std::string& path) {
    // A private temporary file must never be readable by others, even for a moment: it
    // takes the rights, owner and group of the file it replaces only once it is its own.
    StagedFile staged;
    staged._path = path;
    const fs::path target = write_target(path);
    staged._target_path = target.u8string();
    const std::optional<FileRights> rights = file_rights(staged._target_path);
    std::error_code error;
    // Beside the target, so that the final rename stays within one file system.
    NewFile made = create_unique_file(target.parent_path().u8string(), ".vozelim-", ".tmp",
                                      rights.has_value(), error);
    if (!made.file) {
        throw WriteError(write_failure(path, error));
    }
    staged._file = std::move(made.file);
    staged._temp_path = std::move(made.path);
    // Whether file_rights found anything decides both the flag given to create_unique_file and
    // whether rights are set afterwards.
    if (rights) {
        if (const std::error_code set = set_rights(staged._file.get(), *rights)) {
            staged.fail(set);
        }
    }
    return staged;
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // This object's own temporary file goes first; the moved-from object's pointer is left
        // empty, so its destructor removes nothing.
        _discard();
        _path = std::move(other._path);
        _target_path = std::move(other._target_path);
        _temp_path = std::move(other._temp_path);
        _file = std::move(other._file);
    }
    return *this;
}

StagedFile::~StagedFile() {
    _discard();
}

void StagedFile::_discard() {
    // After a commit the handle has been released, so a destroyed StagedFile never removes the
    // renamed file.
    if (_file) {
        _file.reset();
        remove_file_quietly(_temp_path);
    }
}

void StagedFile::write(const void* data, std::size_t size) {
    errno = 0;
    if (size > 0 && std::fwrite(data, 1, size, _file.get()) != size) {
        fail(errno_error());
    }
}

void StagedFile::fail(const std::error_code& error) {
    _discard();
    throw WriteError(write_failure(_path, error));
}

std::vector<std::string> commit_files(std::vector<StagedFile>& files) {
    std::vector<std::string> failures(files.size());
    // On disk before any rename, or a power cut could leave a new name on an empty file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedFile& file = files[i];
        // A file that already failed or was committed before has no open handle left.
        if (!file._file) {
            failures[i] = "Não foi possível gravar " + file._path + ": arquivo já gravado";
            continue;
        }
        std::error_code error = flush_to_disk(file._file.get());
        // The file is closed even when the flush failed, and the first error is the one reported.
        if (std::fclose(file._file.release()) != 0 && !error) {
            error = errno_error();
        }
        if (error) {
            failures[i] = write_failure(file._path, error);
        }
    }
    std::vector<std::string> folders;
    std::vector<std::size_t> folder_of(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedFile& file = files[i];
        if (failures[i].empty()) {
            if (const std::error_code error = rename_over(file._temp_path, file._target_path)) {
                failures[i] = write_failure(file._path, error);
            }
        }
        // A file that failed at any step loses its temporary file and takes no part in the folder
        // flush.
        if (!failures[i].empty()) {
            remove_file_quietly(file._temp_path);
            continue;
        }
        const std::string folder = fs::u8path(file._target_path).parent_path().u8string();
        const auto known = std::find(folders.begin(), folders.end(), folder);
        // When the folder is new, known − begin is folders.size(), the index push_back gives it:
        // targets a/x, b/y, a/z give folders [a, b] and folder_of [0, 1, 0].
        folder_of[i] = static_cast<std::size_t>(known - folders.begin());
        if (known == folders.end()) {
            folders.push_back(folder);
        }
    }
    // The new names are entries of their folders: they last once each folder is on disk.
    for (std::size_t f = 0; f < folders.size(); ++f) {
        if (const std::error_code error = flush_folder(folders[f])) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                // A failed folder flush marks every file renamed into it as failed, though its
                // rename already happened.
                if (failures[i].empty() && folder_of[i] == f) {
                    failures[i] = write_failure(files[i]._path, error);
                }
            }
        }
    }
    // Every handle is released or reset by now, so destroying the files removes nothing.
    files.clear();
    return failures;
}

void commit_file(StagedFile file) {
    std::vector<StagedFile> files;
    files.push_back(std::move(file));
    const std::vector<std::string> failures = commit_files(files);
    if (!failures.front().empty()) {
        throw WriteError(failures.front());
    }
}

void write_file_durably(const std::string& path, const void* data, std::size_t size) {
    // The folders must exist before beside() can create the temporary file in the target's folder.
    create_parent_folders(path);
    StagedFile file = StagedFile::beside(path);
    file.write(data, size);
    commit_file(std::move(file));
}

void create_parent_folders(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path();
    // A bare file name has an empty parent and lives in the current folder, which needs no
    // creating.
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw WriteError("Não foi possível criar a pasta " + folder.u8string() + ": " +
                         system_error_text(error));
    }
}

}  // namespace vozelim
