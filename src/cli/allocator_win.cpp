#include "cli/allocator.h"

namespace vozelim::cli {

// The Windows heap keeps freed blocks for reuse by itself.
void keep_freed_memory_for_reuse() {}

}  // namespace vozelim::cli
