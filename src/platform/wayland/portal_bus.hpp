#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glimtra {

// What every conversation with the desktop's portals on the session bus needs.

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusConnection = std::unique_ptr<sd_bus, BusDeleter>;

// Where the portal puts the Request objects of this connection's calls ("…/request/1_42/"): a
// call's Request is this and its handle_token, known before the call, so that its Response can
// be awaited before it can come. Nothing when the connection has no unique name.
std::optional<std::string> portal_request_prefix(sd_bus* bus);

// Reads a Request's Response: its code (0 success, 1 cancelled by the user, 2 otherwise) into
// `code`, then calls `field` with each key of its results, positioned before the key's variant,
// which `field` reads (true) or leaves to be skipped (false). False when the message does not read so.
template <typename Field>
bool read_portal_response(sd_bus_message* message, std::uint32_t& code, Field field) {
    if (sd_bus_message_read(message, "u", &code) < 0) return false;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0) return false;
        if (!field(std::string_view(key)) && sd_bus_message_skip(message, "v") < 0) return false;
        if (sd_bus_message_exit_container(message) < 0) return false;
    }
    return sd_bus_message_exit_container(message) >= 0;
}

}  // namespace glimtra
