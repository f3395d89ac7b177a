#include "platform/wayland/portal_screenshot.hpp"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/image_decode.hpp"

namespace glimtra {
namespace {

PlatformError failure(std::string what) { return PlatformError{.detail = std::move(what)}; }

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

// The portal's answer on the request object.
struct Response {
    bool arrived = false;
    std::uint32_t code = 2;  // 0 success, 1 cancelled by the user, 2 otherwise
    std::string uri;
};

int take_response(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
    auto& response = *static_cast<Response*>(data);
    response.arrived = true;
    if (sd_bus_message_read(message, "u", &response.code) < 0) return 0;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0) return 0;
        const char* uri = nullptr;
        if (std::strcmp(key, "uri") == 0 && sd_bus_message_read(message, "v", "s", &uri) >= 0 && uri != nullptr) {
            response.uri = uri;
        } else if (sd_bus_message_skip(message, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(message);
    }
    return 0;
}

// "file:///tmp/a%20b.png" as a path; nothing for other schemes.
std::optional<std::filesystem::path> file_of(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = scheme.size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return std::filesystem::path(path);
}

std::string bus_failure(const char* what, int code) { return std::string(what) + ": " + std::strerror(-code); }

}  // namespace

PlatformResult<ScreenImage> take_portal_screenshot(std::chrono::milliseconds patience) {
    sd_bus* opened = nullptr;
    if (const int code = sd_bus_open_user(&opened); code < 0) return failure(bus_failure("no session bus", code));
    const std::unique_ptr<sd_bus, BusDeleter> bus(opened);

    // The request object's path is known before the call, so that the answer cannot come first.
    static std::atomic<unsigned> requests{0};
    const std::string token = "glimtra" + std::to_string(++requests);
    const char* unique = nullptr;
    if (const int code = sd_bus_get_unique_name(bus.get(), &unique); code < 0) {
        return failure(bus_failure("no name on the session bus", code));
    }
    std::string sender = unique + 1;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    const std::string request = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    Response response;
    sd_bus_slot* matched = nullptr;
    if (const int code = sd_bus_match_signal(bus.get(), &matched, "org.freedesktop.portal.Desktop", request.c_str(),
                                             "org.freedesktop.portal.Request", "Response", take_response, &response);
        code < 0) {
        return failure(bus_failure("the portal's answer cannot be awaited", code));
    }
    const std::unique_ptr<sd_bus_slot, SlotDeleter> slot(matched);

    sd_bus_error error{};  // SD_BUS_ERROR_NULL, which is a C compound literal
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                          "org.freedesktop.portal.Screenshot", "Screenshot", &error, &reply, "sa{sv}",
                                          "", 2, "handle_token", "s", token.c_str(), "interactive", "b", 0);
    sd_bus_message_unref(reply);
    if (called < 0) {
        std::string what = "the desktop offers no screenshot portal";
        if (error.message != nullptr) what += std::string(" (") + error.message + ")";
        sd_bus_error_free(&error);
        return failure(what);
    }

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!response.arrived) {
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) return failure(bus_failure("the session bus failed", processed));
        if (processed > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return failure("the screenshot portal did not answer");
        sd_bus_wait(bus.get(), static_cast<std::uint64_t>(left.count()));
    }
    if (response.code == 1) return failure("the screenshot was cancelled");
    if (response.code != 0) return failure("the desktop refused the screenshot");
    const auto file = file_of(response.uri);
    if (!file) return failure("the screenshot portal answered with '" + response.uri + "'");

    std::ifstream in(*file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);  // made for this request alone
    auto decoded = decode_clipboard_image(bytes, ClipboardImageFormat::Png);
    if (auto* problem = std::get_if<PlatformError>(&decoded)) return std::move(*problem);
    auto& picture = std::get<ClipboardImage>(decoded);
    if (picture.rgba.empty()) return failure("the screenshot could not be read");
    return ScreenImage{picture.width, picture.height, std::move(picture.rgba)};
}

}  // namespace glimtra
