#pragma once

#include <cstddef>

namespace vozelim {

// Asks the system to back the memory in [data, data + size) with large pages where it can:
// a buffer of many megabytes that is new to the process then costs one page fault for every
// 2 MiB instead of one for every 4 KiB, which on some virtual machines is most of the time
// spent filling it. Only a hint, with no effect where the system has no such pages; the
// memory stays as it was in every other way.
void advise_large_pages(void* data, std::size_t size);

}  // namespace vozelim
