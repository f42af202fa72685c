/*
 * A worker type whose only declared member is a constructor taking a shared UI event queue.
 */
#pragma once

#include <memory>

#include "engines/worker.h"

namespace vozelim {

class TTSWorker : public Worker {
public:
    explicit TTSWorker(std::shared_ptr<UiEventQueue> ui_events);
};

}  // namespace vozelim
