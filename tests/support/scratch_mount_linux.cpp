/*
 * Linux side of ScratchMount. The constructor mounts a tmpfs of the given size over the folder and
 * records whether that worked, and the destructor detaches it. make_read_only and fill act only
 * while the mount holds.
 */
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/scratch_mount.h"

namespace vozelim::test {
namespace {

std::string size_option(std::size_t bytes) {
    return "size=" + std::to_string(bytes);
}

}  // namespace

ScratchMount::ScratchMount(std::string folder, std::size_t bytes)
    : _folder(std::move(folder)), _bytes(bytes) {
    // On failure _mounted stays false, so make_read_only and fill return false and the destructor
    // has nothing to unmount.
    _mounted = ::mount("tmpfs", _folder.c_str(), "tmpfs", 0, size_option(_bytes).c_str()) == 0;
}

ScratchMount::~ScratchMount() {
    if (_mounted)
        ::umount2(_folder.c_str(), MNT_DETACH);
}

bool ScratchMount::make_read_only() {
    // The remount keeps the contents, and the size option is passed again so that the limit stays.
    return _mounted && ::mount("tmpfs", _folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                               size_option(_bytes).c_str()) == 0;
}

bool ScratchMount::fill(std::size_t left) {
    if (!_mounted)
        return false;
    std::FILE* file = std::fopen((_folder + "/.filler").c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::vector<char> block(4096, 'x');
    for (;;) {
        struct statvfs stats {};
        if (::statvfs(_folder.c_str(), &stats) != 0)
            break;
        const std::size_t free_bytes = static_cast<std::size_t>(stats.f_bavail) * stats.f_frsize;
        if (free_bytes <= left)
            break;
        // Each write is at most one 4096-byte block and never more than the excess. With 5000
        // bytes free and left at 1000, one write of 4000 bytes is made.
        const std::size_t chunk = std::min(block.size(), free_bytes - left);
        // The flush makes each chunk count before the next statvfs. A short write, as on a full
        // disk, ends the loop.
        if (std::fwrite(block.data(), 1, chunk, file) != chunk || std::fflush(file) != 0)
            break;
    }
    // The return value comes from fclose alone, and the filler file stays in the folder.
    return std::fclose(file) == 0;
}

}  // namespace vozelim::test
