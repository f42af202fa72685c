#pragma once

#include <optional>
#include <string>

#include "engines/frame/worker.h"
#include "engines/frame/worker_command.h"

// The commands the workers take, one struct each, with each field's name written once: in
// the struct's fields(). A front end fills in a struct and sends to_command(struct); a
// worker reads its payload back with decode<Struct>(), leniently, as the payload_* readers
// do: a field of another type reads as its text form, or as absent where a number is due.
namespace vozelim::frame {

// "voices": every worker lists its voices; a service that needs a key is given it.
struct VoicesCommand {
    static constexpr const char* kName = "voices";
    std::optional<std::string> api_key;

    template <typename Self, typename Visit>
    static void fields(Self& self, Visit&& visit) {
        visit("api_key", self.api_key);
    }
};

namespace detail {

inline void put_field(Payload& payload, const char* key, const std::string& value) {
    payload[key] = value;
}
template <typename T>
void put_field(Payload& payload, const char* key, const std::optional<T>& value) {
    if (value)
        payload[key] = *value;
}
// A flag is sent only when it is set.
inline void put_field(Payload& payload, const char* key, bool value) {
    if (value)
        payload[key] = true;
}

inline void read_field(const Payload& payload, const char* key, std::string& value) {
    value = payload_text(payload, key);
}
inline void read_field(const Payload& payload, const char* key, std::optional<std::string>& value) {
    if (payload.find(key) != payload.end())
        value = payload_text(payload, key);
}
inline void read_field(const Payload& payload, const char* key, std::optional<long long>& value) {
    value = payload_whole_number(payload, key);
}
inline void read_field(const Payload& payload, const char* key, std::optional<double>& value) {
    value = payload_number(payload, key);
}
// Set only by the boolean true.
inline void read_field(const Payload& payload, const char* key, bool& value) {
    const auto it = payload.find(key);
    const bool* flag = it == payload.end() ? nullptr : std::get_if<bool>(&it->second);
    value = flag != nullptr && *flag;
}

}  // namespace detail

// Sends a built command through the sink's door.
inline void send(CommandSink& sink, WorkerCommand command) {
    sink.submit(std::move(command.cmd), std::move(command.payload));
}

template <typename Command>
WorkerCommand to_command(const Command& command) {
    WorkerCommand out{Command::kName, {}};
    Command::fields(command, [&out](const char* key, const auto& value) {
        detail::put_field(out.payload, key, value);
    });
    return out;
}

template <typename Command>
Command decode(const Payload& payload) {
    Command command;
    Command::fields(command, [&payload](const char* key, auto& value) {
        detail::read_field(payload, key, value);
    });
    return command;
}

}  // namespace vozelim::frame
