/*
 * Reads payload fields leniently: each reader finds the key, then answers by the alternative the
 * Value holds. The text reader takes all four alternatives; the numeric readers return nothing for
 * an absent field or an unsuitable one.
 */
#include "engines/frame/worker_command.h"

#include <charconv>

namespace vozelim::frame {
namespace {

// Null when the key is absent; otherwise it points into the payload.
const Value* find(const Payload& payload, const std::string& key) {
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &it->second;
}

}  // namespace

std::string payload_text(const Payload& payload, const std::string& key) {
    const Value* value = find(payload, key);
    if (value == nullptr)
        return {};
    if (const auto* text = std::get_if<std::string>(value))
        return *text;
    if (const auto* whole = std::get_if<long long>(value))
        return std::to_string(*whole);
    if (const auto* flag = std::get_if<bool>(value))
        return *flag ? "true" : "false";
    // Shortest text that reads back as the same value, independent of the C locale.
    char buffer[32];
    // Only a double is left here, because the other three alternatives returned above. 32
    // characters hold any shortest double form, such as 0.5 giving "0.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(*value));
    return std::string(buffer, result.ptr);
}

std::optional<long long> payload_whole_number(const Payload& payload, const std::string& key) {
    const Value* value = find(payload, key);
    if (value == nullptr)
        return std::nullopt;
    // A real such as 180.0 is not taken as whole, so it gives nothing.
    if (const auto* whole = std::get_if<long long>(value))
        return *whole;
    return std::nullopt;
}

std::optional<double> payload_number(const Payload& payload, const std::string& key) {
    const Value* value = find(payload, key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto* whole = std::get_if<long long>(value))
        return static_cast<double>(*whole);
    if (const auto* real = std::get_if<double>(value))
        return *real;
    return std::nullopt;
}

std::optional<std::string> payload_request_id(const Payload& payload) {
    // A request id that is present always gives text, even an empty one; a number 7 gives "7".
    if (payload.find("request_id") == payload.end())
        return std::nullopt;
    return payload_text(payload, "request_id");
}

}  // namespace vozelim::frame
