/*
 * Gives a test a fresh, uniquely named folder under the system temporary directory and deletes it,
 * with everything in it, when the object is destroyed; free helpers write and read whole files as
 * raw bytes. Paths pass as UTF-8 strings through u8path both ways, so non-ASCII names reach the
 * file system intact. Copying is deleted, so only one object removes a given folder.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vozelim::test {

// A new empty folder for one test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        // Two random_device draws are joined into the name, so folders made by tests running at
        // once are unlikely to clash.
        _path = std::filesystem::temp_directory_path() /
                ("vozelim_audio_test_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // Names and paths are UTF-8 (the narrow ones of std::filesystem are in the ANSI code page
    // on Windows).
    std::string file(const std::string& name) const {
        return (_path / std::filesystem::u8path(name)).u8string();
    }

    // Lists only the top level, as bare names in the iterator's unspecified order; callers that
    // compare against a fixed list sort first.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(_path)) {
            out.push_back(entry.path().filename().u8string());
        }
        return out;
    }

  private:
    std::filesystem::path _path;
};

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Output mode truncates an existing file.
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vozelim::test
