#include "audio/file_io.h"

namespace vozelim {

// POSIX paths are bytes, so UTF-8 passes through unchanged.
std::FILE* open_for_reading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

std::FILE* create_exclusive(const std::string& path) {
    return std::fopen(path.c_str(), "wbx");
}

}  // namespace vozelim
