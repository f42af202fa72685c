/*
 * Gives the worker frame its failure text and its fatal and unknown-command events.
 */
#include "engines/frame/worker.h"

#include <exception>

namespace vozelim::frame {

std::string current_failure() {
    try {
        // Rethrows the exception being handled so its type can be tested; with none active this
        // calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

FatalEvent fatal_event(std::string error) {
    return FatalEvent{std::move(error)};
}

ErrorEvent unknown_command_event(const std::string& cmd, std::optional<std::string> request_id) {
    return error_event(std::move(request_id), "Comando inválido: " + cmd);
}

}  // namespace vozelim::frame
