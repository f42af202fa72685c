#include "cli/allocator.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vozelim::cli {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
    // glibc hands blocks of more than 128 KiB back to the system when they are freed, and a
    // batch asks for blocks of much the same sizes clip after clip (the speech, its
    // conversion): each would start again as pages new to the process, which cost more than
    // converting a short clip. Blocks the size of a clip's are kept for reuse instead; those
    // of a long recording still go back at once, so that they never add to its peak.
    constexpr int kMiB = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 4 * kMiB);
    mallopt(M_TRIM_THRESHOLD, 8 * kMiB);
#endif
}

}  // namespace vozelim::cli
