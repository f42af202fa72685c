/*
 * Declares the Edge worker, which takes only the front end's event queue.
 */
#pragma once

#include <memory>

#include "engines/worker.h"

namespace vozelim {

class EdgeTTSWorker : public Worker {
public:
    explicit EdgeTTSWorker(std::shared_ptr<UiEventQueue> ui_events);
};

}  // namespace vozelim
