#pragma once

#include <memory>
#include <variant>

#include "engines/edge/edge_messages.h"
#include "engines/frame/events.h"
#include "engines/frame/queue.h"
#include "engines/frame/worker.h"
#include "engines/google/google_messages.h"
#include "engines/local/local_messages.h"

// Every event a worker may send the front ends: the frame's own and each provider's. A new
// provider adds its events here, once.
namespace vozelim::engines {

using UiEvent = std::variant<frame::FatalEvent, local::LocalVoicesEvent, google::GoogleVoicesEvent,
                             edge::EdgeVoicesEvent, frame::SavedEvent, google::GooglePreviewEvent,
                             google::GoogleErrorEvent, frame::ErrorEvent>;

using UiEventQueue = frame::Queue<UiEvent>;
// Where a worker puts its events.
using UiEventSink = frame::Sink<UiEvent>;
using Worker = frame::Worker<UiEvent>;
using CommandHandler = frame::CommandHandler<UiEvent>;

}  // namespace vozelim::engines
