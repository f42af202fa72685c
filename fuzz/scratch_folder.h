#pragma once

// A private folder for the targets that work on files, made at first use and removed when
// the process ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vozelim::fuzz {

class ScratchFolder {
  public:
    static const ScratchFolder& get() {
        static const ScratchFolder folder;
        return folder;
    }

    std::string file(const char* name) const { return _path + "/" + name; }

    // Writes `bytes` as the whole of the file `name` and returns its path.
    std::string write(const char* name, const std::uint8_t* bytes, std::size_t size) const {
        const std::string path = file(name);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || (size > 0 && std::fwrite(bytes, 1, size, out) != size) ||
            std::fclose(out) != 0) {
            std::perror(path.c_str());
            std::abort();
        }
        return path;
    }

  private:
    ScratchFolder() {
        // In memory where there is such a file system: the writer flushes every file to disk.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vozelim-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }

    std::string _path;
};

}  // namespace vozelim::fuzz
