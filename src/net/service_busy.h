#pragma once

#include <string>

#include "engines/frame/events.h"

namespace vozelim::net {

// Thrown for a refusal that means "busy, try later" (HTTP 429 or 503, a connection closed
// before any audio): the worker's "error" event then says so, and the request may be sent
// again after a pause. what() is the description.
class ServiceBusy : public frame::KindedFailure {
  public:
    explicit ServiceBusy(const std::string& what)
        : frame::KindedFailure(what, frame::FailureKind::ServiceBusy) {}
};

}  // namespace vozelim::net
