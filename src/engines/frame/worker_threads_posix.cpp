#include "engines/frame/worker_threads.h"

namespace vozelim::frame {

// Qt needs nothing here: the C library ends each thread's thread_local objects in order.
void prepare_qt_for_worker_threads() {}

}  // namespace vozelim::frame
