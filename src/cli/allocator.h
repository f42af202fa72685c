#pragma once

namespace vozelim::cli {

// Tunes the C library's allocator for a run of many clips. Call it first, before any thread
// starts.
void keep_freed_memory_for_reuse();

}  // namespace vozelim::cli
