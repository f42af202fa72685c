#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace vozelim::frame {

// A payload field: text, whole number, real or boolean, so that "absent" and "not a whole
// number" can be told apart.
using Value = std::variant<std::string, long long, double, bool>;
using Payload = std::map<std::string, Value>;

struct WorkerCommand {
    std::string cmd;
    Payload payload;
};

// The field's text form; empty when it is absent. Numbers and booleans give their usual
// text ("180", "0.5", "true").
std::string payload_text(const Payload& payload, const std::string& key);

// The field as a whole number, only when it holds one.
std::optional<long long> payload_whole_number(const Payload& payload, const std::string& key);

// The field as a real, when it holds a whole number or a real.
std::optional<double> payload_number(const Payload& payload, const std::string& key);

// The payload's request id, when it has one (in its text form).
std::optional<std::string> payload_request_id(const Payload& payload);

}  // namespace vozelim::frame
