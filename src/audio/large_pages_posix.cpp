#include <sys/mman.h>

#include <cstdint>

#include "audio/large_pages.h"

namespace vozelim {

void advise_large_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Only the whole large pages inside the range: the memory around it may belong to others.
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
    if (last > first) {
        // Refused where large pages are switched off; the memory then stays as it is.
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace vozelim
