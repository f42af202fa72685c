#include "audio/large_pages.h"

namespace vozelim {

// Large pages on Windows need a privilege that ordinary accounts lack, and memory allocated
// for them from the start: nothing to ask for here.
void advise_large_pages(void*, std::size_t) {}

}  // namespace vozelim
