/*
 * Declares the worker that runs Google Cloud TTS commands through Worker.
 */
#pragma once

#include <memory>

#include "engines/worker.h"

namespace vozelim {

class GoogleTTSWorker : public Worker {
public:
    explicit GoogleTTSWorker(std::shared_ptr<UiEventQueue> ui_events);
};

}  // namespace vozelim
