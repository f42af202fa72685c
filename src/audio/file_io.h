#pragma once

#include <cstdio>
#include <string>

namespace vozelim {

// File access by UTF-8 path (the platform's own path encoding is handled here).
// Both return nullptr and leave errno set on failure.
std::FILE* open_for_reading(const std::string& path);
// Creates a new file; fails when one of that name already exists.
std::FILE* create_exclusive(const std::string& path);

}  // namespace vozelim
