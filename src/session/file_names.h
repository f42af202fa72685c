#pragma once

#include <string>

namespace vozelim {

// The extension of a path's last component: from its last dot, when that dot is neither
// the component's first nor its last character; "" otherwise. Keeps its case.
std::string file_extension(const std::string& path);

// The last component of a path without its extension.
std::string file_stem(const std::string& path);

}  // namespace vozelim
