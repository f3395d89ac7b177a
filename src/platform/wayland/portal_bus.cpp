/*
 * Builds the request path prefix from the connection's unique bus name: ":1.42" becomes
 * "/org/freedesktop/portal/desktop/request/1_42/", its leading colon dropped and dots replaced.
 */
#include "platform/wayland/portal_bus.hpp"

namespace glimtra {

std::optional<std::string> portal_request_prefix(sd_bus* bus) {
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0 || unique == nullptr || *unique != ':') return std::nullopt;
    std::string sender = unique + 1;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/";
}

}  // namespace glimtra
