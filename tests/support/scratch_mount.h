#pragma once

#include <cstddef>
#include <string>

namespace vozelim::test {

// A small tmpfs mounted over a folder for as long as the object lives: a disk that fills up,
// or one that cannot be written at all. Mounting needs root (as in CI); ok() says whether it
// could be done, for the test to skip when not.
class ScratchMount {
  public:
    ScratchMount(std::string folder, std::size_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return _mounted; }
    const std::string& folder() const { return _folder; }

    // Mounts it again read-only, what it holds kept. False when that fails.
    bool make_read_only();
    // Writes a file of its own until no more than `left` bytes are free. False when it
    // cannot.
    bool fill(std::size_t left);

  private:
    std::string _folder;
    std::size_t _bytes;
    bool _mounted = false;
};

}  // namespace vozelim::test
