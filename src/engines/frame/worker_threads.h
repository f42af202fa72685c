#pragma once

namespace vozelim::frame {

// Readies Qt for use from the workers' threads. Called by main before the application
// object and before any thread starts.
void prepare_qt_for_worker_threads();

}  // namespace vozelim::frame
