#pragma once

#include <string>

namespace vozelim {

// What the window remembers about an outstanding save, keyed by request id.
struct PendingSave {
    std::string dest_path;
    int target_rate = 0;
    bool normalize = true;
    std::string temp_path;
};

// What the window remembers about an outstanding preview, keyed by request id.
struct PendingPreview {
    std::string temp_path;
};

}  // namespace vozelim
